/*
 * Checks that the compressor's sidechain parameter is shown with the two icons that
 * createSidechainIcons returns, the first for off and the second for on, and that the two paths
 * differ.
 */
#include "effects/CompressorProcessor.h"

#include <gtest/gtest.h>

TEST (IconSidechain, SidechainSwitchShowsTheOwnInputArrowOffAndTheSidechainArrowOn)
{
    CompressorProcessor comp;
    auto* sidechain = comp.getParam (CompressorProcessor::sidechainParam);
    ASSERT_NE (sidechain, nullptr);
    EXPECT_EQ (sidechain->getName (100), "Sidechain");

    const auto icons = CompressorProcessor::createSidechainIcons();
    const auto* vo = sidechain->getValueObject();
    EXPECT_EQ (vo->getOffIcon().path, icons[0]);
    EXPECT_EQ (vo->getOnIcon().path, icons[1]);
    EXPECT_NE (vo->getOffIcon().path, vo->getOnIcon().path);
}
