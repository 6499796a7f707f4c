#pragma once

#include "editor/AP_Layout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

class InternalPlugin;
class MySharedData;

/** The editor window content of every processor. It wraps the processor's own component in an
    AP_Layout and shows the layout scaled to the window's width, keeping the layout's aspect
    ratio (2/3 to 2 times its design size). It remembers the window width per processor name and
    the colour scheme, shrinks the whole interface on screens narrower than 1280 pixels, renders
    the top-level editor through OpenGL, paints the version stamp, and makes the "Live" switch
    momentary: while "Live" is on, a press anywhere in the editor enables the processor until the
    mouse is released. */
class AP_Editor : public juce::AudioProcessorEditor,
                  private juce::Timer
{
public:
    /** Takes ownership of the inner editor (which may be null). */
    AP_Editor (juce::Component* innerEditor, InternalPlugin& processor);
    ~AP_Editor() override;

    /** Clears each frame to black while an OpenGL context is current (the component tree is drawn
        over it). */
    struct CustomOpenGlRenderer : public juce::OpenGLRenderer
    {
        ~CustomOpenGlRenderer() override = default;
        void newOpenGLContextCreated() override {}
        void renderOpenGL() override;
        void openGLContextClosing() override {}

        std::atomic<int> framesRendered { 0 };   // frames cleared with a context current
    };

    AP_Layout& getLayout() noexcept                       { return layout; }
    juce::Component* getInnerEditor() const noexcept      { return layout.getInnerEditor(); }
    juce::OpenGLContext& getOpenGLContext() noexcept      { return glContext; }
    juce::TextButton& getOpenGLButton() noexcept          { return openGLButton; }
    int getFramesRendered() const noexcept                { return renderer.framesRendered.load(); }

    /** The display scale for displays whose user areas are the given widths (in pixels at scale
        1): the narrowest width / 1280, at most 1. */
    static float displayScaleFor (const juce::Array<int>& userAreaWidths);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    static constexpr int designWidth = 1280;

private:
    AP_Layout layout;
    juce::OpenGLContext glContext;
    InternalPlugin& processor;
    CustomOpenGlRenderer renderer;
    std::shared_ptr<MySharedData> shared;
    juce::TextButton openGLButton { "openGL" };
    int lastScreenX = 0, lastScreenY = 0;

    void applySavedColourScheme (juce::ValueTree productTree);
    void saveColourScheme();
    void setUpOpenGLButton (bool on);
    void setProcessWideDisplayScale();
    void setInitialSize();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};
