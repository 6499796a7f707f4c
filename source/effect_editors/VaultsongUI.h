#pragma once

#include "effect_editors/EditorSliders.h"
#include "gui_kit/views/AudioLevelIndicator.h"
#include "gui_kit/views/DynamicsCurveGraph.h"
#include "gui_kit/views/ImageBox.h"
#include "online/API_Adaptor.h"

class VaultsongProcessor;

/**
    The convolution echo's editor: a picture of the space whose impulse response is loaded over
    the whole editor, a fold-out panel of the effect's knobs with its output meter ("Show
    Controls"), a fold-out search panel for the effect's presets with the button that loads an
    impulse response from disk ("Show Browser"), and, for content editors, a button that chooses
    the picture and the embedded compressor's and equaliser's views.

    The search panel is the one the preset browser builds, reached through SearchPanelHook; while
    that hook is empty the browser side shows only the load button.

    Nothing here waits: a chosen response is read on the editor's loader thread (the processor
    prepares it off the audio thread and switches at a block boundary), and the picture of the
    current preset is looked up with a queued request on the editor's own web client, shown when
    the reply arrives, and taken from the local picture folder until then.
*/
class VaultsongUI : public ColorShiftingComponent,
                    public juce::Button::Listener,
                    public juce::ChangeListener
{
public:
    /** The effect's knobs, "Mix" to "Lo" ("Out" is the meter's fader). */
    class ParamPanel : public ColorShiftingComponent
    {
    public:
        explicit ParamPanel (VaultsongProcessor& processor);
        void paint (juce::Graphics& g) override;
        void resized() override;

        EditorSliders sliders;
    };

    explicit VaultsongUI (VaultsongProcessor& processor);
    ~VaultsongUI() override;

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The impulse-response chooser's result: a supported file is loaded on the loader thread and
        the preset information becomes that of a new, unsaved preset named after the file. An
        empty path or another extension does nothing. */
    void loadImpulseResponse (const juce::String& path);
    /** The picture chooser's result: a PNG or JPEG file is shown. */
    void setImage (const juce::String& path);
    /** Looks up the picture of the current preset (see the class notes). */
    void requestAudioInfo();

    /** The asset id of the current preset's information; -1 without one. */
    int getAssetId() const;
    /** The local picture of a preset name in the downloaded-media folder (blanks removed; ".png",
        ".jpeg", ".jpg", ".JPG" in that order); an empty file when there is none. */
    static juce::File findLocalPicture (const juce::String& presetName);
    /** Whether no response load is running on the loader thread. */
    bool isLoaderIdle() const { return loader.getNumJobs() == 0; }

    VaultsongProcessor* processor;
    ImageBox picture;
    juce::DrawableButton controlsButton { "controls", juce::DrawableButton::ImageFitted },
                         browserButton { "browser", juce::DrawableButton::ImageFitted },
                         loadButton { "load", juce::DrawableButton::ImageFitted },
                         artButton { "art", juce::DrawableButton::ImageFitted };
    ParamPanel panel;
    AudioLevelIndicator meter;
    std::unique_ptr<juce::Component> searchPanel;
    API_Adaptor webClient;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<DynamicsCurveGraph> compressorCurve;
    std::unique_ptr<juce::Component> equaliserEditor;

private:
    void applyPictureReply();
    juce::URL audioInfoAddress() const;

    juce::ThreadPool loader { 1 };
    int requestedId = -2;
};
