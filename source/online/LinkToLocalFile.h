#pragma once

#include <juce_core/juce_core.h>

/** The local file of a store link in the per-user data folder; the one rule that every download
    of store content, the profile pictures, the preset library and the content jobs use.

    - A preset download (the base address followed by "presets/download_preset/") names
      Presets/<product_name>/<preset_name>.fx, or SampleBanks/<preset_name> for the product "SFZ"
      (any letter case).
    - Any other link names Downloads/<the link's path below its host>, with URL escapes decoded;
      a link whose address contains "audio-market" goes below Downloads/API.
    - A preview ("..._p.mp3") names the full-quality file of the same name without "_p" when one of
      the audio file types already lies beside it.

    The result always lies inside the folder its rule starts from. A link whose path or names
    would leave it (a ".." segment, an absolute path, control characters or bytes that are not
    UTF-8 once decoded) gives no file (juce::File()). Nothing is created or downloaded.
*/
juce::File linkToLocalFile (const juce::URL& link);

namespace LocalFiles
{
/** The file that a relative path names below the root, each "/" or "\" starting a sub-folder
    (empty and "." segments are skipped). No file when the path is absolute, has a ".." segment
    or a control character, or names the root itself. */
juce::File childWithin (const juce::File& root, const juce::String& relativePath);

/** Decodes URL escapes ("+" is a blank, "%" and two hexadecimal digits a byte). Returns false
    when the decoded bytes are not valid UTF-8 or hold a control character. */
bool decodeEscapes (const juce::String& text, juce::String& decoded);

/** The text of an address after the first "/" that follows its host (the host follows "://", or
    is the first segment when there is no scheme); empty when there is no such "/". */
juce::String pathBelowHost (const juce::String& address);
} // namespace LocalFiles
