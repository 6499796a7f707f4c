// The test support's pixel checks: a test whose check fails leaves the pictures it examined under
// <build>/snapshots/failed, written by the test runner's listener.

#include "support/GuiKitTestSupport.h"
#include "support/ImageChecks.h"
#include "support/Snapshots.h"

namespace
{
using namespace fervor::test;

juce::Image filled (juce::Colour colour)
{
    return renderWith (40, 30, [colour] (juce::Graphics& g) { g.fillAll (colour); });
}

TEST (PictureChecks, AFailedCheckSavesThePicturesTheTestExamined)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto folder = snapshotFolder().getChildFile ("failed");
    const auto name = FailedPictureSaver::nameOf (*test);
    const auto first = folder.getChildFile (name + "-1.png"), second = folder.getChildFile (name + "-2.png");
    first.deleteFile();
    second.deleteFile();

    // The runner's listener as it sees the test: started, then a check fails.
    FailedPictureSaver saver;
    saver.OnTestStart (*test);

    // Two pictures read by the checks, the first one twice.
    const auto red = filled (juce::Colours::red), blue = filled (juce::Colours::blue);
    EXPECT_EQ (pixels::countNear (red, {}, juce::Colours::red), 40 * 30);
    EXPECT_TRUE (pixels::isUniform (red));
    EXPECT_FALSE (sameImages (red, blue));

    saver.OnTestPartResult (::testing::TestPartResult (::testing::TestPartResult::kNonFatalFailure, __FILE__, __LINE__, "a check failed"));

    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_TRUE (sameImages (juce::ImageFileFormat::loadFrom (first).convertedToFormat (juce::Image::ARGB), red));
    EXPECT_TRUE (sameImages (juce::ImageFileFormat::loadFrom (second).convertedToFormat (juce::Image::ARGB), blue));

    // A passing check leaves nothing behind; the pictures already written are not written again.
    saver.OnTestPartResult (::testing::TestPartResult (::testing::TestPartResult::kSuccess, __FILE__, __LINE__, ""));
    EXPECT_FALSE (folder.getChildFile (name + "-3.png").existsAsFile());
    first.deleteFile();
    second.deleteFile();
}
} // namespace
