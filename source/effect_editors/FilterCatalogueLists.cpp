/*
 * Fills the family and type boxes with the catalogue's own ids as item ids, which lets a type be
 * found again by id in another family's list.
 */
#include "effect_editors/FilterCatalogueLists.h"

#include "effects/dsp/FilterCatalogue.h"

void fillFilterFamilyList (juce::ComboBox& familyList)
{
    familyList.clear (juce::sendNotificationAsync);

    for (const auto& family : Dsp::Catalogue::getFamilies())
        familyList.addItem (family.name, family.id);
}

void fillFilterTypeList (juce::ComboBox& typeList, int familyId)
{
    typeList.clear (juce::sendNotificationAsync);

    for (const auto& type : Dsp::Catalogue::getTypes (familyId))
        typeList.addItem (type.name, type.id);
}

int typeIdAfterFamilyChange (const juce::ComboBox& typeList, int lastTypeId)
{
    // With last type 5 and a list of ids 1 to 3, indexOfItemId gives -1 and the result is 1.
    return lastTypeId != 0 && typeList.indexOfItemId (lastTypeId) >= 0 ? lastTypeId : 1;
}
