#pragma once

// The frame with the program's merge service, as Add project… needs it.

#include "exchange/projectmerge.h"
#include "framefixture.h"
#include "visual/modelreferences.h"

namespace frametest {

class MergeFrameTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        merge.SetModelReferenceMapper(&RemapModelReferences);
        document.SetMergeService(&merge);
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        document.SetMergeService(nullptr);
    }

    ProjectMerge merge;
};

}  // namespace frametest
