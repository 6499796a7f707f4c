#pragma once

// Pictures that tests draw are also written to <build>/snapshots/<name>.png, for a person to look
// at; the tests assert what matters about them. The pixel checks (ImageChecks.h,
// GuiKitTestSupport.h) note every picture they examine; when a check of the running test fails,
// the test runner (TestMain.cpp) writes the pictures noted since the last failure to
// <build>/snapshots/failed/<Suite>.<Test>-<n>.png.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <mutex>

namespace fervor::test
{
inline juce::File snapshotFolder()
{
    auto folder = juce::File (FERVOR_BINARY_DIR).getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

/** Writes the picture to <build>/snapshots/<name>.png, replacing an older one; false when the
    file cannot be written. */
inline bool savePng (const juce::Image& image, const juce::String& name)
{
    auto file = snapshotFolder().getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The pictures the pixel checks of the running test examined since its last failure (the last
    few, each once). */
class CheckedPictures
{
public:
    static void note (const juce::Image& image)
    {
        if (! image.isValid())
            return;

        auto& s = state();
        const std::lock_guard<std::mutex> lock (s.mutex);

        for (const auto& seen : s.pictures)
            if (seen.getPixelData() == image.getPixelData())
                return;

        if (s.pictures.size() >= maxKept)
            s.pictures.remove (0);

        s.pictures.add (image);
    }

    /** Writes the noted pictures to snapshots/failed/<testName>-<n>.png and forgets them. */
    static void saveAfterFailure (const juce::String& testName)
    {
        auto& s = state();
        const std::lock_guard<std::mutex> lock (s.mutex);

        for (const auto& picture : s.pictures)
            savePng (picture, "failed/" + testName + "-" + juce::String (++s.saved));

        s.pictures.clear();
    }

    /** Forgets the pictures of the test that ended. */
    static void reset()
    {
        auto& s = state();
        const std::lock_guard<std::mutex> lock (s.mutex);
        s.pictures.clear();
        s.saved = 0;
    }

private:
    static constexpr int maxKept = 4;

    struct State
    {
        std::mutex mutex;
        juce::Array<juce::Image> pictures;
        int saved = 0;
    };

    static State& state()
    {
        static State s;
        return s;
    }
};

/** The test runner's listener (TestMain.cpp) that writes the checked pictures of a failing test. */
class FailedPictureSaver : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo& test) override
    {
        CheckedPictures::reset();
        currentTest = nameOf (test);
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        CheckedPictures::reset();
        currentTest = {};
    }

    // GoogleTest calls this while it holds its own lock: asking it for the current test here
    // would wait on that lock for ever, so the name comes from OnTestStart.
    void OnTestPartResult (const ::testing::TestPartResult& result) override
    {
        if (result.failed() && currentTest.isNotEmpty())
            CheckedPictures::saveAfterFailure (currentTest);
    }

    /** <Suite>.<Test>, with the slashes of parameterised names made file-name safe. */
    static juce::String nameOf (const ::testing::TestInfo& test)
    {
        return (juce::String (test.test_suite_name()) + "." + test.name()).replaceCharacter ('/', '_');
    }

private:
    juce::String currentTest;
};
} // namespace fervor::test
