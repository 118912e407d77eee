// The mesh viewer through its entry point, headless: a mesh that does not load
// gives the mesh manager's log line and box and the program ends with 0; a mesh
// that loads is drawn lit, and the face under the mouse is picked and filled;
// an animated file plays, pauses on space and steps through its sets on N.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeshViewerMain.h"
#include "anim_fixture.h"
#include "testing/events.h"
#include "testing/msgbox.h"
#include "testing/run.h"
#include "xfile_writer.h"

namespace {

const char* s_pFile = "";

int RunViewer(HINSTANCE instance, HINSTANCE, LPSTR, int) { return MeshViewerMain(instance, s_pFile); }

// A square facing the camera, 2 units wide, untextured and white.
const char kSquare[] = R"(xof 0303txt 0032
Mesh {
 4; -1;-1;0;, -1;1;0;, 1;1;0;, 1;-1;0;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }
 MeshMaterialList { 1; 2; 0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";

bool IsHighlight(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFE040; }

TEST(Viewer, MissingFileGivesTheLogLineAndBoxAndEndsWithZero) {
    testing_api::EnterScenarioFolder("missing", HK_ASSET_DIR);
    s_pFile = "nothing.x";
    testing_api::RunResult result = testing_api::RunProgram(RunViewer, [](const testing_api::Frame&) {});
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(0, result.frames);
    std::string log = testing_api::ReadErrorLog();
    EXPECT_NE(std::string::npos, log.find("CXFileManager::Create() : D3DXLoadMeshFromX()\n\t\tnothing.x\n\t\tD3DXFERR_FILENOTFOUND\n"))
        << log;
    ASSERT_EQ(1u, testing_api::CapturedBoxes().size());
    EXPECT_EQ("エラー", testing_api::CapturedBoxes()[0].captionCp932);
    EXPECT_EQ("nothing.x の読み込みに失敗しました", testing_api::CapturedBoxes()[0].textCp932);
}

TEST(Viewer, DrawsTheMeshAndFillsTheFaceUnderTheMouse) {
    testing_api::EnterScenarioFolder("square", HK_ASSET_DIR);
    ASSERT_TRUE(xtest::WriteFile("square.x", kSquare));
    s_pFile = "square.x";
    const int mouseX = 370, mouseY = 330;  // inside the square, off its diagonal
    uint32_t before = 0, after = 0, background = 0;
    testing_api::RunResult result = testing_api::RunProgram(RunViewer, [&](const testing_api::Frame& frame) {
        if (frame.index == 3) {
            before = frame.Pixel(mouseX, mouseY);
            background = frame.Pixel(790, 300);
            testing_api::MouseMove(mouseX, mouseY, 0, 0);
        } else if (frame.index == 6) {
            after = frame.Pixel(mouseX, mouseY);
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_NE(before, background) << "the square is drawn under the mouse";
    EXPECT_FALSE(IsHighlight(before));
    EXPECT_TRUE(IsHighlight(after)) << std::hex << after;
    EXPECT_EQ("", testing_api::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

// The middle band of the screen, where the square is.
std::vector<uint32_t> Band(const testing_api::Frame& frame) {
    std::vector<uint32_t> band;
    for (int y = 200; y < 400; y += 4)
        for (int x = 200; x < 600; x += 4) band.push_back(frame.Pixel(x, y));
    return band;
}

TEST(Viewer, ArrowKeysTurnTheMeshOnlyWhileHeld) {
    testing_api::EnterScenarioFolder("turn", HK_ASSET_DIR);
    ASSERT_TRUE(xtest::WriteFile("square.x", kSquare));
    s_pFile = "square.x";
    const int kRight = 79;  // SDL's scancode of the right arrow
    std::vector<uint32_t> start, held, released, later;
    testing_api::RunResult result = testing_api::RunProgram(RunViewer, [&](const testing_api::Frame& frame) {
        if (frame.index == 3) {
            start = Band(frame);
            testing_api::KeyDown(kRight);
        } else if (frame.index == 20) {
            held = Band(frame);
            testing_api::KeyUp(kRight);
        } else if (frame.index == 23) {
            released = Band(frame);
        } else if (frame.index == 30) {
            later = Band(frame);
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_NE(start, held);
    EXPECT_EQ(released, later);
}

// Between the text lines at the top and at the bottom (the bottom one shows the
// animation's time).
std::vector<uint32_t> Middle(const testing_api::Frame& frame) {
    std::vector<uint32_t> middle;
    for (int y = 80; y < 520; y += 3)
        for (int x = 0; x < 800; x += 3) middle.push_back(frame.Pixel(x, y));
    return middle;
}

TEST(Viewer, PlaysTheAnimationPausesOnSpaceAndStepsSetsOnN) {
    testing_api::EnterScenarioFolder("animated", HK_ASSET_DIR);
    // The fixture with its faces wound the other way, to face the camera, and
    // "Still" holding Bone1 one unit down rather than 4 along z, which would put
    // the walk (framed from Still) before the near plane.
    std::string text = kTwoBoneX;
    auto change = [&text](const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
    };
    change("3;0,1,3;, 3;1,2,3;;", "3;0,3,1;, 3;1,3,2;;");
    change("0;3;0,0,4;;, 20;3;0,0,4;;", "0;3;0,-1,0;;, 20;3;0,-1,0;;");
    ASSERT_TRUE(xtest::WriteFile("two_bones.x", text));
    s_pFile = "two_bones.x";
    const int kSpace = 44, kN = 17;  // SDL's scancodes
    std::vector<uint32_t> still, walking, walkedOn, paused, stillPaused, stepped, background;
    testing_api::RunResult result = testing_api::RunProgram(RunViewer, [&](const testing_api::Frame& frame) {
        switch (frame.index) {
        case 3:
            still = Middle(frame);
            background = std::vector<uint32_t>(still.size(), frame.Pixel(2, 300));
            break;
        case 8:  // "Still" holds its pose; N starts "Walk"
            EXPECT_EQ(still, Middle(frame));
            testing_api::KeyDown(kN);
            break;
        case 9: testing_api::KeyUp(kN); break;
        case 14: walking = Middle(frame); break;
        case 20:
            walkedOn = Middle(frame);
            testing_api::KeyDown(kSpace);
            break;
        case 21: testing_api::KeyUp(kSpace); break;
        case 23: paused = Middle(frame); break;
        case 33:
            stillPaused = Middle(frame);
            testing_api::KeyDown(kN);
            break;
        case 34: testing_api::KeyUp(kN); break;
        case 37:
            stepped = Middle(frame);
            testing_api::RequestClose();
            break;
        default: break;
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_FALSE(result.stoppedBySafetyNet);
    EXPECT_NE(background, still) << "the mesh is drawn";
    EXPECT_NE(still, walking) << "N went to the next set";
    EXPECT_NE(walking, walkedOn) << "the walk plays by the frames' time";
    EXPECT_EQ(paused, stillPaused) << "space paused it";
    EXPECT_EQ(still, stepped) << "N after the last set comes back to the first, posed at once while paused";
    EXPECT_EQ("", testing_api::ReadErrorLog());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

// The mesh loader takes the file, the hierarchy loader refuses its skin (a
// weight for vertex 7 of 4): the mesh is shown still, the log says why, no box.
TEST(Viewer, AFileWhoseHierarchyDoesNotLoadIsShownStillWithTheLogLine) {
    testing_api::EnterScenarioFolder("bad_skin", HK_ASSET_DIR);
    std::string text = kTwoBoneX;
    const std::string weights = "SkinWeights { \"Bone1\"; 2; 0, 1;";
    ASSERT_NE(std::string::npos, text.find(weights));
    text.replace(text.find(weights), weights.size(), "SkinWeights { \"Bone1\"; 2; 0, 7;");
    text.replace(text.find("3;0,1,3;, 3;1,2,3;;"), 19, "3;0,3,1;, 3;1,3,2;;");  // facing the camera
    ASSERT_TRUE(xtest::WriteFile("bad_skin.x", text));
    s_pFile = "bad_skin.x";
    std::vector<uint32_t> first, later;
    uint32_t background = 0;
    testing_api::RunResult result = testing_api::RunProgram(RunViewer, [&](const testing_api::Frame& frame) {
        if (frame.index == 3) {
            first = Middle(frame);
            background = frame.Pixel(2, 300);
        } else if (frame.index == 20) {
            later = Middle(frame);
            testing_api::RequestClose();
        }
    });
    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ(first, later) << "nothing plays";
    EXPECT_NE(std::vector<uint32_t>(first.size(), background), first) << "the mesh is drawn";
    EXPECT_NE(std::string::npos,
              testing_api::ReadErrorLog().find(
                  "MeshViewer::Create() : D3DXLoadMeshHierarchyFromX()\n\t\tbad_skin.x\n\t\tD3DXFERR_BADVALUE\n"))
        << testing_api::ReadErrorLog();
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

}  // namespace
