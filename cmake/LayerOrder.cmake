# The project's layers, bottom first. A layer is one static library made of the listed folders of
# source/ (each folder's own files, not its sub-folders); it links the layer before it and so
# every layer below. A file may include headers of its own folder and of folders listed before
# it, never of a folder listed after it: the include graph between folders cannot form a circle.
# The build check cmake/CheckLayers.cmake reads this list; so does cmake/FervorLayers.cmake.
set(FERVOR_LAYERS
    # DSP: filter designs, the band-limited oscillator and its step tables, the sample FIFO
    "fervor_dsp:core/dsp,synth/dsp,effects/dsp"
    # shared data object, constants, transport, MIDI monitor, checked state reader
    "fervor_shared:core"
    # web client (requests, replies, downloads); its windows sit above the GUI kit
    "fervor_online:online"
    # parameters, MIDI learn, automators
    "fervor_params:params"
    # processor base, audio node, the effects-chain and editor seams
    "fervor_processor:core/processor"
    # the engine: the LFO processor and the envelope (the modulation sources effects embed too),
    # built-in effects, effects rack, synth
    "fervor_engine:synth/lfo,synth/env,effects,fxrack,synth"
    "fervor_preset_library:preset_library"
    # look and feel, panels, the parameters' MIDI views, controls, views
    "fervor_gui_kit:gui_kit,params/views,gui_kit/controls,gui_kit/views"
    # busy overlay, account window, news, profile cards, updater; the account window's search
    # page comes from the preset browser above through a hook
    "fervor_online_windows:online/windows"
    # editor frame and synth controls; preset browser and store (search panel, tiles, table, save
    # form, preset drop-down); effect editors (which may embed the search panel); the effects
    # rack's view and windows; last the synth editor, which embeds the rack view and the search panel
    "fervor_editors:editor,preset_browser,effect_editors,fxrack/views,editor/synth"
    # the deliverables' own code: processor factory, start-up wiring, standalone program
    "fervor_app:core/factory,standalone")

# The top layer of the engine: it and the layers below it link no JUCE module that only editors,
# windows or the standalone program use (see FervorJuce.cmake), and the engine's suite links it alone.
set(FERVOR_ENGINE_LAYER fervor_engine)

# The only JUCE modules that files of the DSP layer may include.
set(FERVOR_DSP_JUCE_MODULES juce_core juce_audio_basics)
