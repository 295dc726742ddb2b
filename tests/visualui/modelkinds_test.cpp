// Prepared model kinds on a small project: the options' profile value, the
// drops a kind takes, the project queries, the builders object by object,
// one undo per build, the options dialogs, drops delivered as the platform
// delivers a drag, and pictures of built models.

#include "common/eventwait.h"
#include "common/dropdelivery.h"
#include "common/screenshots.h"
#include "document/docfixture.h"

#include "document/listnotifyinfo.h"
#include "document/projectqueries.h"
#include "foundation/dragobject.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "store/storedmodel.h"
#include "store/storeids.h"
#include "visual/modelbuilders.h"
#include "visual/modelercanvas.h"
#include "visual/modelkinds.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QtEndian>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Angles in these tests are in radians and run counter-clockwise from the right. Because y grows
// downwards, a point at π/2 has the smaller y, which is why the expected positions subtract the
// sine.
constexpr double kPi = std::numbers::pi;

// Replaces real font metrics with arithmetic, so sizes and positions do not depend on the fonts
// installed. "Model" at size 30 measures 5 × 30 × 0.5 = 75 wide and 1.2 × 30 = 36 high.
class FixedMeasurer : public ModelTextMeasurer {
public:
    QSizeF Measure(const QString& text, const QString&, float size) const override
    {
        // A default QSizeF is invalid, with -1 for both sides, so an empty text is told apart from
        // one of zero size.
        return text.isEmpty() ? QSizeF() : QSizeF(double(text.size()) * size * 0.5, 1.2 * size);
    }
};

class KindOwner : public IModelerCanvasOwner {
public:
    void Request(NotifyHead& record) override
    {
        // The code tells which structure the record really is, so the cast below holds for Drop
        // alone. Other requests are ignored.
        if (record.code == RequestCode::Drop) {
            const auto& drop = static_cast<const DropNotifyInfo&>(record);
            drops.append(QStringLiteral("drop(%1,%2,%3,%4,%5)")
                             .arg(drop.draggedKind)
                             .arg(drop.targetKind)
                             .arg(drop.targetId)
                             .arg(drop.modifierKeys)
                             .arg(drop.perform ? 1 : 0));
        }
    }
    // Must match the default identity of the fixture's Drop helper; a payload that carries another
    // one is refused.
    QString ProjectIdentity() const override { return QStringLiteral("project-one"); }
    void RebuildMenuBar() override { ++rebuilds; }

    QStringList drops;
    int rebuilds = 0;
};

QString Reference(const char* name)
{
    return QStringLiteral(KORVAN_TEST_DATA_DIR "/visual/%1.png").arg(QLatin1String(name));
}

// d1: a ×1, b ×4, c ×8 (under "Topics"); d2: o ×4 with weights 10..40.
class ModelKinds : public doctest::DocTest {
protected:
    // The order matters: the project and the options exist before they are used, the measurer is
    // set before the canvas lays out any text, and the dialog runner is in place before a test can
    // drop something that opens a dialog.
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        // A negative index means the option definitions have not been built in this process yet.
        // They are needed before the values below can be read.
        if (g_mapsOptions.FindIndex(MapsOption::SnapToGrid) < 0)
            BuildOptionDefinitions();
        // The options are global, so the values found here are kept and TearDown puts them back
        // for later tests.
        savedSnap = g_mapsOptions.GetBool(MapsOption::SnapToGrid);
        savedLinks = g_mapsOptions.GetBool(MapsOption::LinkDocuments);
        // Snapping would move objects off the positions that the tests compare to within 0.001,
        // and linked documents would add links to models that count them.
        g_mapsOptions.SetBool(MapsOption::SnapToGrid, false);
        g_mapsOptions.SetBool(MapsOption::LinkDocuments, false);
        SetTextMeasurer(&measurer);

        group = AddGroup(QStringLiteral("Interviews"));
        d1 = AddDocument(group, QStringLiteral("Anna"));
        d2 = AddDocument(group, QStringLiteral("Ben"));
        topics = AddCode(QStringLiteral("Topics"));
        a = AddCode(QStringLiteral("Alpha"), topics, 0xFF0000);
        b = AddCode(QStringLiteral("Beta"), topics);
        c = AddCode(QStringLiteral("Gamma"), topics);
        a1 = AddCode(QStringLiteral("Alpha one"), a);
        // Added as a raw row to set the state too: this is the one code here created as activated,
        // under a parent that is not. The activation query relies on that.
        a2 = doctest::AddRow(db(), ObjectKind::Codes,
                             {{5, QStringLiteral("Alpha two")}, {CodeField::Parent, a}, {CodeField::State, ObjectState::Activated}});
        o = AddCode(QStringLiteral("Other"));
        // The ranges in d1 are disjoint: Alpha covers 0 to 10, Beta lies between 20 and 55, Gamma
        // between 100 and 175. No two codes co-occur until a test adds an overlapping coding.
        AddCoding(d1, a, 0, 10);
        for (int i = 0; i < 4; ++i)
            AddCoding(d1, b, 20 + 10 * i, 25 + 10 * i);
        for (int i = 0; i < 8; ++i)
            AddCoding(d1, c, 100 + 10 * i, 105 + 10 * i);
        // others[i] has weight 10 × (i + 1) and the comment "seg i", so the heaviest segment is
        // others[3]. Tests that expect heaviest first walk this list backwards.
        for (int i = 0; i < 4; ++i)
            others.append(AddCoding(d2, o, 10 * i, 10 * i + 5 + i,
                                    {{CodingField::Weight, 10 * (i + 1)}, {CodingField::Comment, QStringLiteral("seg %1").arg(i)}}));
        memoOfDocument = AddMemo({{MemoField::Document, d1}, {MemoField::Pos, -1}, {MemoField::Title, QStringLiteral("About Anna")}});

        canvas = std::make_unique<ModelerCanvas>();
        // A fixed size, since the canvas is compared with stored reference pictures.
        canvas->resize(900, 700);
        canvas->Attach(&doc, &owner, true, false);
        // The builders use this name as the label of the title object, which stands first in the
        // model.
        canvas->Core().EditRecord().Name = QStringLiteral("Model");
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get(), testutil::kEventWaitMs));
        // Stands in for the modal dialog. It notes the kind asked for, lets the test change the
        // settings through `adjust`, and answers with `answerOk`. The counts are taken at this
        // point because the dropped object is already in the model but the build has not started,
        // which is the state one Undo must restore.
        ModelKindSettings::SetDialogRunner([this](ModelKindSettings& settings, qint32 kind, QWidget*) {
            dialogs.append(kind);
            beforeBuild = Objects().size();
            linksBeforeBuild = canvas->Core().Links().size();
            if (adjust)
                adjust(settings);
            return answerOk;
        });
    }
    // The runner's lambda captures the fixture, and the canvas was given pointers to the document
    // and the owner. Both therefore go before the measurer is reset and the base class tears the
    // project down.
    void TearDown() override
    {
        ModelKindSettings::SetDialogRunner({});
        canvas.reset();
        SetTextMeasurer(nullptr);
        g_mapsOptions.SetBool(MapsOption::SnapToGrid, savedSnap);
        g_mapsOptions.SetBool(MapsOption::LinkDocuments, savedLinks);
        DocTest::TearDown();
    }

    std::vector<ModelObject>& Objects() { return canvas->Core().Objects(); }
    ModelKindSettings& Kind() { return canvas->KindSettings(); }
    // Goes from the project reference to an object id and from there to an index, and gives null
    // when there is no such object. The pointer leads into the canvas's vector, so look it up
    // again after anything that adds, removes or replaces objects.
    const ModelObject* ObjectFor(qint32 topic, qint32 id)
    {
        const qint32 index = canvas->FindObjectIndex(canvas->FindObjectByRef(topic, id));
        return index >= 0 ? &Objects()[size_t(index)] : nullptr;
    }
    QPointF Centre(const ModelObject* object) { return {object->Rect.CentreX(), object->Rect.CentreY()}; }
    // Direction counts. Built models link from the outer object to the one it belongs to, so pass
    // a segment as source and its code as target.
    const ModelLink* LinkBetween(qint32 source, qint32 target)
    {
        for (const ModelLink& link : canvas->Core().Links())
            if (link.SourceId == source && link.TargetId == target)
                return &link;
        return nullptr;
    }
    /// Starts a kind and drops one project object through the canvas's drop.
    void BuildKind(qint32 kind, qint32 topic, qint32 id)
    {
        // Begin has to come first: without an active kind the drop would just place the object and
        // build nothing. The drop then runs the dialog and the build before it returns.
        Kind().Begin(kind);
        ASSERT_TRUE(canvas->OnDrop(CDragObject(topic, id), QPoint(10, 10), 0));
    }
    // Unlike a direct OnDrop call, this sends the payload to the viewport as a drag with a project
    // identity, so the canvas's own acceptance checks run as well. The result tells whether the
    // drop was taken.
    bool Drop(const CDragObject& payload, QPoint at, Qt::KeyboardModifiers keys = {},
              const QString& identity = QStringLiteral("project-one"))
    {
        return testutil::DeliverDrag(canvas->viewport(), payload, identity, at, keys);
    }

    // Declared before the canvas, as is the owner, so both outlive it even when TearDown does not
    // get to run.
    FixedMeasurer measurer;
    KindOwner owner;
    std::unique_ptr<ModelerCanvas> canvas;
    bool savedSnap = false;
    bool savedLinks = false;
    qint32 group = 0, d1 = 0, d2 = 0, topics = 0, a = 0, b = 0, c = 0, a1 = 0, a2 = 0, o = 0;
    qint32 memoOfDocument = 0;
    QList<qint32> others;
    QList<qint32> dialogs;
    size_t beforeBuild = 0;
    size_t linksBeforeBuild = 0;
    bool answerOk = true;
    // Left empty, the settings reach the builder as they stand.
    std::function<void(ModelKindSettings&)> adjust;
};

}  // namespace

TEST(ModelKindProfile, ParsesAndFormatsTheFifteenOptions)
{
    struct Case {
        const char* text;
        const char* formatted;
    };
    const Case cases[] = {
        {"1|5|5|0", "1|5|5|0|5|0|0|0|0|0|0|1|1|0|100"},
        {"", "0|20|10|1|5|0|0|0|0|0|0|1|1|0|100"},
        {"1|30", "1|30|10|1|5|0|0|0|0|0|0|1|1|0|100"},
        {"7|x|12abc|-3", "1|0|12|1|5|0|0|0|0|0|0|1|1|0|100"},
        {"0|1|2|3|4|5|6|7|8|9|10|11|12|13|14|99|98", "0|1|2|1|4|5|1|1|1|9|10|11|12|13|14"},
    };
    // Missing fields keep their defaults, but an unreadable one becomes 0: in "7|x|12abc|-3" the x
    // gives 0, not the default 20, while 12abc is read as 12. Flags collapse to 0 or 1, so 7 and
    // -3 both come back as 1. In the last row the two surplus values 99 and 98 are dropped.
    for (const Case& test : cases) {
        ModelKindSettings settings;
        settings.MemoLimit = 77;  // parsing starts from the defaults
        settings.FromProfileString(QString::fromUtf8(test.text));
        EXPECT_EQ(settings.ToProfileString(), QString::fromUtf8(test.formatted)) << test.text;
    }
    ModelKindSettings settings;
    // Ties positions to members: the first four fields are the memo flag, the memo limit, the code
    // limit and the segment flag. The last one, absent from this text, is the weight ceiling with
    // its default of 100.
    settings.FromProfileString(QStringLiteral("1|5|5|0"));
    EXPECT_TRUE(settings.IncludeMemos);
    EXPECT_EQ(settings.MemoLimit, 5);
    EXPECT_EQ(settings.CodeLimit, 5);
    EXPECT_FALSE(settings.IncludeSegments);
    EXPECT_EQ(settings.WeightCeiling, 100);
}

TEST(ModelBuilderGeometry, WidthsRadiiAndFans)
{
    // The arguments are a count and the smallest and largest count in the model. The halves in the
    // next two lines tell cutting from rounding, which would give 4 and 8.
    EXPECT_EQ(ModelBuilder::LineWidth(1, 1, 8), 1);
    EXPECT_EQ(ModelBuilder::LineWidth(4, 1, 8), 3);  // 3.5 cut down
    EXPECT_EQ(ModelBuilder::LineWidth(8, 1, 8), 7);  // 7.5 cut down
    EXPECT_EQ(ModelBuilder::LineWidth(5, 5, 5), 1);  // no range: thinnest
    EXPECT_NEAR(ModelBuilder::RingRadius(300, 20, 150), 477.46, 0.01);
    EXPECT_EQ(ModelBuilder::RingRadius(500, 20, 150), 500);
    // The ring is an ellipse: x is stretched by 1.5 and y is not. Radius 50 gives 100 + 75 = 175
    // to the right but only 200 - 50 = 150 upwards.
    const QPointF right = ModelBuilder::RingPoint(100, 200, 50, 0);
    EXPECT_NEAR(right.x(), 175, 1e-9);
    EXPECT_NEAR(right.y(), 200, 1e-9);
    const QPointF up = ModelBuilder::RingPoint(100, 200, 50, kPi / 2);
    EXPECT_NEAR(up.x(), 100, 1e-9);
    EXPECT_NEAR(up.y(), 150, 1e-9);
    const double theta = 0.7;
    // A fan is symmetrical around its angle. A single item sits on the angle itself, two stand
    // 3π/16 to either side, and three have a step of π/4 with the middle one on the angle.
    const QList<double> one = ModelBuilder::FanAngles(theta, 1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one[0], theta);
    const QList<double> two = ModelBuilder::FanAngles(theta, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_NEAR(two[0], theta - 3 * kPi / 16, 1e-6);
    EXPECT_NEAR(two[1], theta + 3 * kPi / 16, 1e-6);
    const QList<double> three = ModelBuilder::FanAngles(theta, 3);
    EXPECT_NEAR(three[0], theta - kPi / 4, 1e-6);
    EXPECT_NEAR(three[1], theta, 1e-6);
}

TEST_F(ModelKinds, CooccurrenceCountsHalfOpenRangesOnOnePageWithinTheWeights)
{
    const qint32 x = AddCode(QStringLiteral("x"));
    const qint32 touching = AddCode(QStringLiteral("touching"));
    const qint32 overlapping = AddCode(QStringLiteral("overlapping"));
    const qint32 otherPage = AddCode(QStringLiteral("other page"));
    const qint32 heavy = AddCode(QStringLiteral("heavy"));
    const qint32 inside = AddCode(QStringLiteral("inside"));
    const qint32 d3 = AddDocument(group, QStringLiteral("Carl"));
    // x covers [10, 20) and [50, 60). "touching" begins at 20, where the first range has already
    // ended, while "overlapping" begins at 19 and shares one position. "other page" has the same
    // offsets as x but lies on page 2, and "heavy" differs by its weight alone.
    AddCoding(d3, x, 10, 20, {{CodingField::Weight, 10}});
    AddCoding(d3, x, 50, 60, {{CodingField::Weight, 10}});
    AddCoding(d3, touching, 20, 30, {{CodingField::Weight, 10}});
    AddCoding(d3, overlapping, 19, 30, {{CodingField::Weight, 10}});
    AddCoding(d3, otherPage, 10, 20, {{CodingField::Weight, 10}, {CodingField::Page, 2}});
    AddCoding(d3, heavy, 10, 20, {{CodingField::Weight, 90}});
    AddCoding(d3, inside, 12, 14, {{CodingField::Weight, 10}});
    AddCoding(d3, inside, 0, 100, {{CodingField::Weight, 10}});  // spans both of x's
    QList<qint32> ids;
    // The last three arguments are the least number of meetings and the lowest and highest weight.
    // The ceiling of 50 keeps out "heavy" with its 90. The list comparison also checks the order
    // of the ids.
    doc.GetQueries().CollectCooccurringCodes(x, ids, 1, 0, 50);
    EXPECT_EQ(ids, (QList<qint32>{overlapping, inside}));
    ids.clear();
    doc.GetQueries().CollectCooccurringCodes(x, ids, 3, 0, 50);  // inside meets x three times
    EXPECT_EQ(ids, (QList<qint32>{inside}));
    ids.clear();
    // The same query with the ceiling raised to 100 now admits "heavy", which shows that its
    // weight alone kept it out above.
    doc.GetQueries().CollectCooccurringCodes(x, ids, 1, 0, 100);
    EXPECT_EQ(ids, (QList<qint32>{overlapping, heavy, inside}));
    ids.clear();
    doc.GetQueries().CollectCooccurringCodes(o, ids, 1, 0, 100);  // nothing else in d2
    EXPECT_TRUE(ids.isEmpty());
}

TEST_F(ModelKinds, SubcodesByDepthAndActivation)
{
    QList<qint32> ids;
    // The last argument is the depth: 1 takes direct children and nothing below them.
    doc.GetQueries().CollectSubcodes(topics, ids, false, 1);
    EXPECT_EQ(ids, (QList<qint32>{a, b, c}));
    ids.clear();
    // A depth of 0 means no limit. The walk is depth first, so Alpha's children come straight
    // after Alpha and before Beta.
    doc.GetQueries().CollectSubcodes(topics, ids, false, 0);
    EXPECT_EQ(ids, (QList<qint32>{a, a1, a2, b, c}));
    // Only activated ones are taken; the walk passes through Alpha.
    ASSERT_TRUE(doc.IsActivated(ObjectKind::Codes, a2));
    ids.clear();
    doc.GetQueries().CollectSubcodes(topics, ids, true, 2);
    EXPECT_EQ(ids, (QList<qint32>{a2}));
}

TEST_F(ModelKinds, DropsAKindRefuses)
{
    // Kind 1 takes one document and nothing else.
    Kind().Begin(ModelKind::DocumentModel);
    EXPECT_FALSE(canvas->AcceptsDrop(CDragObject(ObjectKind::Codes, a)));
    EXPECT_TRUE(canvas->AcceptsDrop(CDragObject(ObjectKind::Documents, d1)));
    // Stands in for a document already taken: from then on the kind accepts no second one.
    Kind().DroppedObjectId = 5;
    EXPECT_FALSE(canvas->AcceptsDrop(CDragObject(ObjectKind::Documents, d2)));

    // Kind 3 refuses two ids at once.
    Kind().Begin(ModelKind::CodeSegmentModel);
    CDragObject two(ObjectKind::Codes, a);
    // The constructor takes a single id, so a multiple selection is made by replacing the list.
    two.m_ids = {a, b};
    EXPECT_FALSE(canvas->AcceptsDrop(two));
    // OnDrop refuses by itself, even when AcceptsDrop was not asked first. The empty dialog list
    // shows that it stopped before the settings were requested.
    EXPECT_FALSE(canvas->OnDrop(two, QPoint(5, 5), 0));
    EXPECT_TRUE(dialogs.isEmpty());

    // Kind 5 refuses the same code twice; kinds 2 and 7 refuse everything.
    Kind().Begin(ModelKind::CooccurrenceModel);
    // After each dropped code this kind asks whether more will follow. The answer must be queued
    // before the drop, because the question is asked inside it. Yes keeps the kind collecting, so
    // nothing is built yet.
    messages.AddAnswers({MessageAnswer::Yes});
    ASSERT_TRUE(canvas->OnDrop(CDragObject(ObjectKind::Codes, a), QPoint(5, 5), 0));
    EXPECT_EQ(Kind().DroppedIds.size(), 1);
    EXPECT_FALSE(canvas->AcceptsDrop(CDragObject(ObjectKind::Codes, a)));
    EXPECT_TRUE(canvas->AcceptsDrop(CDragObject(ObjectKind::Codes, b)));
    for (const qint32 kind : {ModelKind::TwoCaseModel, ModelKind::TitledModel}) {
        Kind().Begin(kind);
        EXPECT_FALSE(canvas->AcceptsDrop(CDragObject(ObjectKind::Codes, c))) << kind;
        EXPECT_FALSE(canvas->AcceptsDrop(CDragObject(ObjectKind::Documents, d1))) << kind;
    }
}

TEST_F(ModelKinds, DocumentRingObjectByObject)
{
    // The segment limit of 3 cuts Beta's 4 and Gamma's 8 segments to 3 each, while Alpha keeps its
    // single one. The code limit of 10 is above the three codes and cuts nothing.
    adjust = [](ModelKindSettings& settings) {
        settings.IncludeMemos = true;
        settings.CodeLimit = 10;
        settings.IncludeSegments = true;
        settings.SegmentLimit = 3;
    };
    BuildKind(ModelKind::DocumentModel, ObjectKind::Documents, d1);
    EXPECT_EQ(dialogs, (QList<qint32>{ModelKind::DocumentModel}));
    // A finished build ends the kind, so the next drop is an ordinary one again.
    EXPECT_EQ(Kind().Kind, 0);
    // This and the other object pointers below stay valid because nothing changes the model until
    // Undo. After Undo they must not be used, and the test then looks objects up afresh.
    const ModelObject* document = ObjectFor(ObjectKind::Documents, d1);
    ASSERT_TRUE(document);
    const ModelObject* title = &Objects()[0];
    EXPECT_EQ(title->Label, QStringLiteral("Model"));
    EXPECT_EQ(title->FontSize, 30);
    // Title, document, memo, three codes and 1 + 3 + 3 segments; no placeholder.
    EXPECT_EQ(Objects().size(), 13u);
    const ModelObject* memo = ObjectFor(ObjectKind::Memos, memoOfDocument);
    ASSERT_TRUE(memo);
    EXPECT_FLOAT_EQ(memo->Rect.x, title->Rect.CentreX() - 15);
    EXPECT_FLOAT_EQ(memo->Rect.y, title->Rect.y + 2.5f * title->Rect.height - 20);
    EXPECT_EQ(memo->WrapFactor, 2);

    // Largest count first from θ = 0; widths 7, 3 and 1 for 8, 4 and 1.
    const QPointF centre = Centre(document);
    const ModelObject* gamma = ObjectFor(ObjectKind::Codes, c);
    const ModelObject* beta = ObjectFor(ObjectKind::Codes, b);
    const ModelObject* alpha = ObjectFor(ObjectKind::Codes, a);
    ASSERT_TRUE(gamma && beta && alpha);
    // Gamma stands at angle 0, where its horizontal distance is 1.5 times the radius. Dividing
    // gives the radius with which the other codes are checked.
    const double r = (Centre(gamma).x() - centre.x()) / 1.5;
    EXPECT_NEAR(Centre(gamma).y(), centre.y(), 1e-3);
    // The ring's radius is the distance down from the title's top line
    // before the memo row pushed everything 70 lower.
    EXPECT_NEAR(r, centre.y() - 70 - (title->Rect.y + 2.5 * title->Rect.height + 100), 1e-3);
    // Three codes are 2π/3 apart. Beta lands 0.75 r to the left and 0.866 r above the document,
    // Alpha equally far to the left and 0.866 r below.
    for (const auto& [object, theta] : {std::pair{beta, 2 * kPi / 3}, std::pair{alpha, 4 * kPi / 3}}) {
        EXPECT_NEAR(Centre(object).x(), centre.x() + 1.5 * r * std::cos(theta), 1e-3) << object->Label.toStdString();
        EXPECT_NEAR(Centre(object).y(), centre.y() - r * std::sin(theta), 1e-3) << object->Label.toStdString();
    }
    for (const auto& [object, width] : {std::pair{gamma, 7}, std::pair{beta, 3}, std::pair{alpha, 1}}) {
        const ModelLink* link = LinkBetween(object->Id, document->Id);
        ASSERT_TRUE(link) << object->Label.toStdString();
        EXPECT_EQ(link->Width, width) << object->Label.toStdString();
    }
    // Alpha's one segment stands on its ring angle, 100 further out, with
    // the code's name for a label.
    const ModelObject* segment = nullptr;
    // Alpha's coding id was not kept, so the segment is found by its label. The topic has to be
    // checked too, because the code object is also labelled "Alpha".
    for (const ModelObject& object : Objects())
        if (object.RefTopic == ObjectKind::Codings && object.Label == QStringLiteral("Alpha"))
            segment = &object;
    ASSERT_TRUE(segment);
    // The step from code to segment is a plain circle without the 1.5 stretch: at 4π/3 it is 50 to
    // the left and 86.6 down.
    EXPECT_NEAR(Centre(segment).x(), Centre(alpha).x() + 100 * std::cos(4 * kPi / 3), 1e-3);
    EXPECT_NEAR(Centre(segment).y(), Centre(alpha).y() - 100 * std::sin(4 * kPi / 3), 1e-3);
    EXPECT_TRUE(LinkBetween(segment->Id, alpha->Id));
    EXPECT_TRUE(testutil::MatchesReferenceImage(canvas.get(), Reference("kind1_document_model")));

    // One Undo takes the whole build back; the record keeps no more.
    EXPECT_TRUE(canvas->Core().Undo());
    EXPECT_EQ(Objects().size(), beforeBuild);
    EXPECT_EQ(canvas->Core().Links().size(), linksBeforeBuild);
    // The document was placed by the drop, before the build began, so it survives the Undo that
    // removes the codes.
    EXPECT_TRUE(ObjectFor(ObjectKind::Documents, d1));
    EXPECT_FALSE(ObjectFor(ObjectKind::Codes, c));
}

TEST_F(ModelKinds, SegmentRingStandsRightAboveLeftAndBelow)
{
    // The limit of 5 exceeds the four segments, so all of them appear. With order 0 they are
    // expected by falling weight.
    adjust = [](ModelKindSettings& settings) {
        settings.IncludeMemos = false;
        settings.IncludeSegments = true;
        settings.SegmentLimit = 5;
        settings.SegmentOrder = 0;
    };
    BuildKind(ModelKind::CodeSegmentModel, ObjectKind::Codes, o);
    const ModelObject* code = ObjectFor(ObjectKind::Codes, o);
    ASSERT_TRUE(code);
    const ModelObject& title = Objects()[0];
    const double r = Centre(code).y() - (title.Rect.y + 2.5 * title.Rect.height);
    // Heaviest first: weights 40, 30, 20, 10 at θ = 0, π/2, π, 3π/2.
    const QPointF expected[] = {{1.5 * r, 0}, {0, -r}, {-1.5 * r, 0}, {0, r}};
    for (int i = 0; i < 4; ++i) {
        // The list was filled in rising weight, so the i-th place on the ring belongs to others[3
        // - i]. The label comes from the coding's comment.
        const ModelObject* segment = ObjectFor(ObjectKind::Codings, others[3 - i]);
        ASSERT_TRUE(segment) << i;
        EXPECT_EQ(segment->Label, QStringLiteral("seg %1").arg(3 - i));
        EXPECT_NEAR(Centre(segment).x() - Centre(code).x(), expected[i].x(), 1e-3) << i;
        EXPECT_NEAR(Centre(segment).y() - Centre(code).y(), expected[i].y(), 1e-3) << i;
        EXPECT_TRUE(LinkBetween(segment->Id, code->Id)) << i;
    }
    // Title, code and four segments. A placeholder left behind would make it seven.
    EXPECT_EQ(Objects().size(), 6u);
    EXPECT_TRUE(testutil::MatchesReferenceImage(canvas.get(), Reference("kind3_segment_model")));
}

TEST_F(ModelKinds, SubcodeRingAndCodeTree)
{
    adjust = [](ModelKindSettings& settings) { settings.IncludeSegments = false; };
    BuildKind(ModelKind::SubcodeModel, ObjectKind::Codes, topics);
    const ModelObject* top = ObjectFor(ObjectKind::Codes, topics);
    ASSERT_TRUE(top);
    // Every subcode at any depth, most codings first, each linked to the top.
    const qint32 order[] = {c, b, a, a1, a2};
    const ModelObject* first = ObjectFor(ObjectKind::Codes, c);
    ASSERT_TRUE(first);
    // Gamma has the most codings and so stands at angle 0, where the horizontal distance is 1.5 r.
    const double r = (Centre(first).x() - Centre(top).x()) / 1.5;
    for (int i = 0; i < 5; ++i) {
        const ModelObject* sub = ObjectFor(ObjectKind::Codes, order[i]);
        ASSERT_TRUE(sub) << i;
        // Five subcodes are 72 degrees apart, so the second one, Beta, stands 0.951 r above the
        // centre. The last two have no codings and follow in tree order.
        EXPECT_NEAR(Centre(sub).y(), Centre(top).y() - r * std::sin(i * 2 * kPi / 5), 1e-3) << i;
        EXPECT_TRUE(LinkBetween(sub->Id, top->Id)) << i;
    }
    EXPECT_TRUE(testutil::MatchesReferenceImage(canvas.get(), Reference("kind6_subcode_model")));

    // The code tree of two levels: Alpha (two children) first, its
    // children fanned around it; memos in a row, linked to their codes.
    canvas->Core().EditModel() = ModelContent();
    // Two ways for a memo to belong to a code: this one is attached through its code field, while
    // the next is a memo in document d2 that names Beta in its codewords.
    const qint32 attached = AddMemo({{MemoField::Code, a}, {MemoField::Pos, -1}, {MemoField::Title, QStringLiteral("On Alpha")}});
    QByteArray codewords(4, 0);
    // The codewords field holds code ids as raw 32-bit little-endian integers, so one code takes
    // exactly four bytes.
    qToLittleEndian<qint32>(b, codewords.data());
    const qint32 linked = AddMemo({{MemoField::Document, d2}, {MemoField::Title, QStringLiteral("Mentions Beta")},
                                   {MemoField::Codewords, codewords}});
    adjust = [](ModelKindSettings& settings) {
        settings.SubcodeLevels = 2;
        settings.IncludeMemos = true;
    };
    BuildKind(ModelKind::CodeTreeModel, ObjectKind::Codes, topics);
    // The model was replaced and rebuilt, so the earlier pointers are stale and each object is
    // looked up again.
    top = ObjectFor(ObjectKind::Codes, topics);
    const ModelObject* alpha = ObjectFor(ObjectKind::Codes, a);
    ASSERT_TRUE(top && alpha);
    EXPECT_NEAR(Centre(alpha).y(), Centre(top).y(), 1e-3);  // θ = 0
    for (const qint32 child : {a1, a2}) {
        const ModelObject* sub = ObjectFor(ObjectKind::Codes, child);
        ASSERT_TRUE(sub);
        // Checks the distance and not the angle: both children stand on a plain circle of 100
        // around Alpha. They are linked to Alpha here, whereas the subcode ring linked them to the
        // top code.
        EXPECT_NEAR(std::hypot(Centre(sub).x() - Centre(alpha).x(), Centre(sub).y() - Centre(alpha).y()), 100, 1e-3);
        EXPECT_TRUE(LinkBetween(sub->Id, alpha->Id));
    }
    const ModelObject* onAlpha = ObjectFor(ObjectKind::Memos, attached);
    const ModelObject* onBeta = ObjectFor(ObjectKind::Memos, linked);
    ASSERT_TRUE(onAlpha && onBeta);
    EXPECT_EQ(onAlpha->Rect.y, onBeta->Rect.y);
    EXPECT_TRUE(LinkBetween(onAlpha->Id, alpha->Id));
    EXPECT_TRUE(LinkBetween(onBeta->Id, ObjectFor(ObjectKind::Codes, b)->Id));
    EXPECT_TRUE(testutil::MatchesReferenceImage(canvas.get(), Reference("kind4_code_tree_model")));
}

TEST_F(ModelKinds, CooccurrenceModelOfOneCode)
{
    AddCoding(d1, b, 5, 12);  // overlaps Alpha's [0, 10)
    Kind().Begin(ModelKind::CooccurrenceModel);
    // Begin sets the centre and the placeholder. They are read now because the drop below finishes
    // the build and removes the placeholder.
    const float cx = Kind().CentreX;
    const float cy = Kind().CentreY;
    const qint32 placeholder = Kind().PlaceholderObjectId;
    // No means that no further code will follow, so this single drop goes straight on to the
    // dialog and the build.
    messages.AddAnswers({MessageAnswer::No});
    ASSERT_TRUE(canvas->OnDrop(CDragObject(ObjectKind::Codes, a), QPoint(5, 5), 0));
    EXPECT_EQ(dialogs, (QList<qint32>{ModelKind::CooccurrenceModel}));
    EXPECT_EQ(canvas->FindObjectIndex(placeholder), -1);
    const ModelObject* alpha = ObjectFor(ObjectKind::Codes, a);
    const ModelObject* beta = ObjectFor(ObjectKind::Codes, b);
    ASSERT_TRUE(alpha && beta);
    EXPECT_NEAR(Centre(alpha).x(), cx, 1e-3);
    EXPECT_NEAR(Centre(alpha).y(), cy, 1e-3);
    const ModelObject& title = Objects()[0];
    const double r = cy - (title.Rect.y + 2.5 * title.Rect.height + 100);
    EXPECT_NEAR(Centre(beta).x(), cx + 1.5 * (r + 100), 1e-3);
    EXPECT_NEAR(Centre(beta).y(), cy, 1e-3);
    EXPECT_TRUE(LinkBetween(beta->Id, alpha->Id));
    // Title, Alpha and Beta. Gamma overlaps neither and stays out.
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_TRUE(testutil::MatchesReferenceImage(canvas.get(), Reference("kind5_cooccurrence_model")));

    // Cancel ends the kind and takes the placeholder away too.
    answerOk = false;
    canvas->Core().EditModel() = ModelContent();
    Kind().Begin(ModelKind::CooccurrenceModel);
    messages.AddAnswers({MessageAnswer::No});
    // The drop itself still counts as taken, although the dialog that follows it is cancelled.
    ASSERT_TRUE(canvas->OnDrop(CDragObject(ObjectKind::Codes, c), QPoint(5, 5), 0));
    EXPECT_EQ(Kind().Kind, 0);
    EXPECT_EQ(Objects().size(), 2u);  // title and the dropped code
}

TEST_F(ModelKinds, SubcodeLevelListSkipsThreeAndKeepsIt)
{
    CModelKindDlg dialog(ModelKind::CooccurrenceModel, canvas.get());
    auto* levels = qobject_cast<QComboBox*>(dialog.Control(CModelKindDlg::kCodeComboId));
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->findText(QStringLiteral("3")), -1);
    ModelKindSettings settings;
    // 3 has no entry in the list, so Fill leaves the combo without a selection. Read must then
    // keep the member instead of writing an index or a default over it.
    settings.SubcodeLevels = 3;
    settings.MinCooccurrence = 25;
    dialog.Fill(settings);
    EXPECT_EQ(levels->currentIndex(), -1);
    // exec blocks until the dialog closes, so the click on OK is queued before it.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog.Control(1)), Qt::LeftButton);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // Cleared to show that Read really brings 25 back from the dialog. SubcodeLevels is left at 3,
    // since what matters there is that Read does not touch it.
    settings.MinCooccurrence = 0;
    dialog.Read(settings);
    EXPECT_EQ(settings.SubcodeLevels, 3);
    EXPECT_EQ(settings.MinCooccurrence, 25);

    // Limits of 0 or less come back as 5 from the other dialogs.
    CModelKindDlg segments(ModelKind::CodeSegmentModel, canvas.get());
    ModelKindSettings other;
    other.SegmentLimit = 0;
    segments.Fill(other);
    // With no selection Read has just the member to go by, and its 0 is then replaced by 5.
    qobject_cast<QComboBox*>(segments.Control(CModelKindDlg::kSegmentComboId))->setCurrentIndex(-1);
    segments.Read(other);
    EXPECT_EQ(other.SegmentLimit, 5);
}

TEST_F(ModelKinds, DragsOntoTheCanvas)
{
    // Three codes from a list while no kind is active: three objects.
    CDragObject three(ObjectKind::Codes, a);
    three.m_ids = {a, b, c};
    // With no kind active the objects are placed at once, and no dialog or question is involved.
    EXPECT_TRUE(Drop(three, QPoint(100, 100)));
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_TRUE(ObjectFor(ObjectKind::Codes, b));

    // A payload of another project is not even taken into the drag.
    EXPECT_FALSE(Drop(CDragObject(ObjectKind::Codes, o), QPoint(100, 100), {}, QStringLiteral("project-two")));
    EXPECT_FALSE(ObjectFor(ObjectKind::Codes, o));

    // A browser selection dropped with Ctrl on a code object asks the owner
    // to code it.
    const ModelObject* alpha = ObjectFor(ObjectKind::Codes, a);
    // The drop has to land on Alpha's object, so its centre is converted from model to client
    // coordinates.
    const QPointF at = canvas->Core().ModelToClient(alpha->Rect.CentreX(), alpha->Rect.CentreY());
    EXPECT_TRUE(Drop(CDragObject(ObjectKind::DocumentText, 0), at.toPoint(), Qt::ControlModifier));
    // The fields are the dragged kind, the target kind, the target id, the modifier keys (2 for
    // Ctrl) and the perform flag. The list comparison also requires that there is exactly one
    // request.
    EXPECT_EQ(owner.drops, (QStringList{QStringLiteral("drop(15,8,%1,2,1)").arg(a)}));
    // The text selection went to the owner as a request, so no object was added for it.
    EXPECT_EQ(Objects().size(), 3u);

    // With kind 3 a drag of two codes is refused; one code opens dialog
    // 3130 and OK builds.
    ModelKindSettings::SetDialogRunner({});
    canvas->Core().EditModel() = ModelContent();
    Kind().Begin(ModelKind::CodeSegmentModel);
    CDragObject two(ObjectKind::Codes, o);
    two.m_ids = {o, a};
    EXPECT_FALSE(Drop(two, QPoint(100, 100)));
    int shown = 0;
    // The dialog opens inside the drop below and blocks it, so the click is queued first. `shown`
    // stays 0 if a different dialog, or none, is active when the timer fires.
    QTimer::singleShot(0, canvas.get(), [&shown] {
        auto* dialog = qobject_cast<CModelKindDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->TemplateId();
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(1)), Qt::LeftButton);
    });
    EXPECT_TRUE(Drop(CDragObject(ObjectKind::Codes, o), QPoint(100, 100)));
    EXPECT_EQ(shown, 3130);
    EXPECT_EQ(Kind().Kind, 0);
    // A segment of the dropped code is in the model, so the settings accepted in the real dialog
    // did lead to a build.
    EXPECT_TRUE(ObjectFor(ObjectKind::Codings, others[0]));
}

// Dropped project objects go where the pointer lets them go, wherever the
// cursor was last seen: the first centred on the drop point, each next one
// below the one before.
TEST_F(ModelKinds, DroppedObjectsAreCentredWhereTheyAreLetGo)
{
    // The cursor is parked at (5, 5), well away from the drop at (400, 300). Code that asked the
    // cursor for the position instead of the drop event would fail here.
    QCursor::setPos(canvas->viewport()->mapToGlobal(QPoint(5, 5)));
    const QPoint at(400, 300);
    CDragObject three(ObjectKind::Codes, a);
    three.m_ids = {a, b, c};
    ASSERT_TRUE(Drop(three, at));
    const ModelObject* first = ObjectFor(ObjectKind::Codes, a);
    const ModelObject* second = ObjectFor(ObjectKind::Codes, b);
    const ModelObject* third = ObjectFor(ObjectKind::Codes, c);
    ASSERT_TRUE(first && second && third);
    // The drop point is in client pixels and the rectangles are in model units, so it is converted
    // before comparing.
    const QPointF centre = canvas->ClientToModel(at.x(), at.y());
    EXPECT_NEAR(first->Rect.CentreX(), centre.x(), 0.01);
    EXPECT_NEAR(first->Rect.CentreY(), centre.y(), 0.01);
    // The stack lines up on the left edges, not the centres, although the names differ in length.
    // Each step down is the Bounds height of the object above, not the height of its Rect.
    EXPECT_FLOAT_EQ(second->Rect.x, first->Rect.x);
    EXPECT_FLOAT_EQ(second->Rect.y, first->Rect.y + first->Bounds.height);
    EXPECT_FLOAT_EQ(third->Rect.x, second->Rect.x);
    EXPECT_FLOAT_EQ(third->Rect.y, second->Rect.y + second->Bounds.height);
}

TEST_F(ModelKinds, DocumentObjectsLinkToTheirLinkedDocuments)
{
    // SetUp switches this off for the other tests, and TearDown restores the value it found.
    g_mapsOptions.SetBool(MapsOption::LinkDocuments, true);
    // The two link rows refer to each other, but the second id is not known yet. The first row is
    // therefore written with 0 and patched afterwards.
    const qint32 from = doctest::AddRow(db(), ObjectKind::Links, {{LinkField::Document, d1}, {LinkField::LinkID, 0}});
    const qint32 to = doctest::AddRow(db(), ObjectKind::Links, {{LinkField::Document, d2}, {LinkField::LinkID, from}});
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Links, from, row, false));
    FieldValue value;
    ASSERT_TRUE(row.GetFieldValue(LinkField::LinkID, value));
    // The value works on the row's own buffer, so WriteBack is what stores the new id. Without it
    // the first row would still point to 0 and d1 would have no linked document.
    value.SetInt(to);
    ASSERT_TRUE(row.WriteBack());
    QList<qint32> linked;
    doc.GetQueries().CollectLinkedDocuments(d1, linked);
    EXPECT_EQ(linked, (QList<qint32>{d2}));

    // d2 goes first so that it is already on the canvas when d1 arrives. The link is then expected
    // to run from d1 to d2.
    ASSERT_TRUE(canvas->OnDrop(CDragObject(ObjectKind::Documents, d2), QPoint(5, 5), 0));
    ASSERT_TRUE(canvas->OnDrop(CDragObject(ObjectKind::Documents, d1), QPoint(5, 5), 0));
    const ModelLink* link =
        LinkBetween(ObjectFor(ObjectKind::Documents, d1)->Id, ObjectFor(ObjectKind::Documents, d2)->Id);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->LineColor, 0xFF4040FFu);
}

TEST_F(ModelKinds, FourCodesCollectedBeforeTheCooccurrenceDialog)
{
    adjust = [](ModelKindSettings& settings) { settings.SubcodeLevels = 0; };
    Kind().Begin(ModelKind::CooccurrenceModel);
    const float cx = Kind().CentreX;
    const float cy = Kind().CentreY;
    // One answer per drop: three times Yes to go on collecting, then No after the fourth, which
    // opens the dialog.
    messages.AddAnswers({MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::No});
    const qint32 codes[] = {a, b, c, o};
    for (const qint32 code : codes) {
        // Checked before each drop, so a dialog that came up after any of the first three codes
        // would be noticed.
        EXPECT_TRUE(dialogs.isEmpty());
        ASSERT_TRUE(canvas->OnDrop(CDragObject(ObjectKind::Codes, code), QPoint(5, 5), 0));
    }
    EXPECT_EQ(dialogs, (QList<qint32>{ModelKind::CooccurrenceModel}));
    // Nothing co-occurs: the dropped codes stand on a circle of 0.45 r.
    const ModelObject& title = Objects()[0];
    const double r = cy - (title.Rect.y + 2.5 * title.Rect.height + 100);
    // The dropped codes stand a quarter turn apart in drop order: right, above, left, below. Both
    // axes use 0.45 r, so this inner circle lacks the 1.5 stretch of the outer ring.
    for (int i = 0; i < 4; ++i) {
        const ModelObject* object = ObjectFor(ObjectKind::Codes, codes[i]);
        ASSERT_TRUE(object) << i;
        EXPECT_NEAR(Centre(object).x(), cx + 0.45 * r * std::cos(i * kPi / 2), 1e-3) << i;
        EXPECT_NEAR(Centre(object).y(), cy - 0.45 * r * std::sin(i * kPi / 2), 1e-3) << i;
    }
    // Title and four codes; the placeholder is gone here too.
    EXPECT_EQ(Objects().size(), 5u);
}
