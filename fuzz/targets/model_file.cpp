// A model file opened by the Modeler's open command: a refused file adds no
// stored model and stays as it was.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "visual/modelercanvascore.h"

int FuzzModelFile(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "model_file";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Input.mod"), data, size);
    if (path.isEmpty())
        return 0;
    ModelerCanvasCore canvas;
    canvas.Attach(&scratch.Doc(), nullptr, false, false);
    const fuzzing::ProjectSnapshot before = scratch.Snapshot();
    scratch.Messages().files = {QStringList{path}};
    QString name;
    if (canvas.OpenModelFile(name) == 0)
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the model file"));
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
