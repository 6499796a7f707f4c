// The filter catalogue as the editors list it: the families, each family's types, a design pair
// for every listed pair and none for the others; and the dynamic filter's editor installing the
// choice.

#include "effect_editors/EffectEditorTestSupport.h"

#include "effect_editors/DynAutoFilterUI.h"
#include "effect_editors/FilterCatalogueLists.h"
#include "effects/DynFilterProcessor.h"
#include "effects/dsp/FilterCatalogue.h"

namespace
{
using namespace fervor::test;

class FilterCatalogueListTest : public EffectEditorTest {};

TEST_F (FilterCatalogueListTest, FamiliesTypesAndDesignsAsTheTableSays)
{
    const std::vector<std::pair<int, const char*>> families {
        { 1, "RBJ Biquad" }, { 2, "Butterworth" }, { 3, "Chebyshev I" }, { 4, "Chebyshev II" },
        { 5, "Elliptic" }, { 6, "Bessel" }, { 7, "Legendre" }, { 8, "Custom" } };

    const std::vector<std::pair<int, const char*>> rbj {
        { 1, "Low Pass" }, { 2, "High Pass" }, { 3, "Band Pass 1" }, { 4, "Band Pass 2" }, { 5, "Band Stop" },
        { 6, "Low Shelf" }, { 7, "High Shelf" }, { 8, "Band Shelf" }, { 9, "All Pass" } };
    const std::vector<std::pair<int, const char*>> shelving {
        { 1, "Low Pass" }, { 2, "High Pass" }, { 4, "Band Pass" }, { 5, "Band Stop" },
        { 6, "Low Shelf" }, { 7, "High Shelf" }, { 8, "Band Shelf" } };
    const std::vector<std::pair<int, const char*>> passOnly {
        { 1, "Low Pass" }, { 2, "High Pass" }, { 4, "Band Pass" }, { 5, "Band Stop" } };
    const std::vector<std::pair<int, const char*>> custom { { 1, "Two-Pole" }, { 2, "One-Pole" } };
    const std::vector<std::pair<int, const char*>> none;

    const std::vector<std::pair<int, const std::vector<std::pair<int, const char*>>*>> types {
        { 1, &rbj }, { 2, &shelving }, { 3, &shelving }, { 4, &shelving }, { 5, &passOnly },
        { 6, &passOnly }, { 7, &passOnly }, { 8, &custom }, { 0, &none }, { 9, &none } };

    juce::ComboBox familyList, typeList;
    fillFilterFamilyList (familyList);
    ASSERT_EQ (familyList.getNumItems(), (int) families.size());
    for (int i = 0; i < familyList.getNumItems(); ++i)
    {
        EXPECT_EQ (familyList.getItemId (i), families[(size_t) i].first);
        EXPECT_EQ (familyList.getItemText (i), families[(size_t) i].second);
    }

    for (const auto& [family, expected] : types)
    {
        SCOPED_TRACE ("family " + juce::String (family));
        fillFilterTypeList (typeList, family);
        ASSERT_EQ (typeList.getNumItems(), (int) expected->size());

        for (int i = 0; i < typeList.getNumItems(); ++i)
        {
            EXPECT_EQ (typeList.getItemId (i), (*expected)[(size_t) i].first);
            EXPECT_EQ (typeList.getItemText (i), (*expected)[(size_t) i].second);
        }

        // Every listed pair has both designs; every other type id none.
        for (int type = 0; type <= 10; ++type)
        {
            const auto listed = typeList.indexOfItemId (type) >= 0;
            const auto pair = Dsp::Catalogue::createDesignPair (family, type);
            EXPECT_EQ (pair.display != nullptr, listed) << "type " << type;
            EXPECT_EQ (pair.audio != nullptr, listed) << "type " << type;
        }
    }

    // After a family change the type chosen before stays when the new family has it.
    fillFilterTypeList (typeList, 2);
    EXPECT_EQ (typeIdAfterFamilyChange (typeList, 9), 1);   // RBJ's All Pass: not a Butterworth type
    fillFilterTypeList (typeList, 1);
    EXPECT_EQ (typeIdAfterFamilyChange (typeList, 6), 6);
    EXPECT_EQ (typeIdAfterFamilyChange (typeList, 0), 1);
}

TEST_F (FilterCatalogueListTest, DynamicFilterEditorInstallsTheChosenDesignAndKeepsTheSettings)
{
    DynFilterProcessor filter;
    filter.loadDefaultPreset = false;
    filter.prepareToPlay (44100.0, 512);
    auto* cutoff = filter.getParam (DynFilterProcessor::freqIndex);
    cutoff->setPlainValue (1234.0f);

    {
        DynAutoFilterUI editor (filter);
        drainMessageQueue();

        // Opening the editor changes nothing: it shows the processor's design.
        EXPECT_EQ (editor.familyList.getSelectedId(), Dsp::Catalogue::rbjBiquad);
        EXPECT_EQ (editor.typeList.getSelectedId(), Dsp::Catalogue::bandPass1);

        editor.familyList.setSelectedId (Dsp::Catalogue::chebyshevII, juce::sendNotificationSync);
        editor.typeList.setSelectedId (Dsp::Catalogue::bandStop, juce::sendNotificationSync);
        drainMessageQueue();

        EXPECT_EQ (filter.designFamily, Dsp::Catalogue::chebyshevII);
        EXPECT_EQ (filter.designType, Dsp::Catalogue::bandStop);
        EXPECT_FLOAT_EQ (cutoff->getPlainValue(), 1234.0f);
        EXPECT_EQ (filter.getParam (DynFilterProcessor::gainIndex)->getName (10), "Stop");
        EXPECT_EQ (filter.getParam (DynFilterProcessor::resIndex)->getName (10), "BW");
        EXPECT_EQ (editor.display->xParam, cutoff);
        EXPECT_EQ (editor.display->yParam, filter.getParam (DynFilterProcessor::resIndex));
        EXPECT_EQ (editor.sliders[DynFilterProcessor::gainIndex]->getName(), "Stop");

        // A Chebyshev II band stop at 1234 Hz, 200 Hz wide, 40 dB down: the display's response
        // dips there.
        filter.getParam (DynFilterProcessor::resIndex)->setPlainValue (200.0f);
        filter.getParam (DynFilterProcessor::gainIndex)->setPlainValue (40.0f);
        editor.display->rebuildResponse();
        EXPECT_LT (editor.display->magnitudeAt (1234.0), 0.1);
        EXPECT_GT (editor.display->magnitudeAt (100.0), 0.5);

        // Back to RBJ: a type the family has (band stop) stays chosen.
        editor.familyList.setSelectedId (Dsp::Catalogue::rbjBiquad, juce::sendNotificationSync);
        drainMessageQueue();
        EXPECT_EQ (editor.typeList.getSelectedId(), Dsp::Catalogue::bandStop);
        EXPECT_EQ (filter.designFamily, Dsp::Catalogue::rbjBiquad);
    }

    // A new editor opens on the design in use.
    DynAutoFilterUI again (filter);
    EXPECT_EQ (again.familyList.getSelectedId(), Dsp::Catalogue::rbjBiquad);
    EXPECT_EQ (again.typeList.getSelectedId(), Dsp::Catalogue::bandStop);
}
} // namespace
