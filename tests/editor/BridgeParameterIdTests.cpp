/*
 * Checks that the three ID lists of the page bridge agree with the parameter catalogue. The first
 * test looks the listed IDs up and compares their kinds and counts, the second pins positions, so
 * a parameter that is added, dropped or moved must be matched here.
 */
#include <gtest/gtest.h>

#include "BridgeParameterIds.h"
#include "ParameterCatalogue.h"

#include <set>

TEST (BridgeParameterIds, ListsHoldEveryCatalogueIdOnceInTheListOfItsKind)
{
    EXPECT_EQ (vant::sliderParamIds.size(), 78);
    EXPECT_EQ (vant::comboParamIds.size(), 21);
    EXPECT_EQ (vant::toggleParamIds.size(), 23);

    // Shared by the three lists, so an ID that stands in two of them fails just like one repeated
    // inside a list.
    std::set<juce::String> seen;
    const std::pair<const juce::StringArray*, vant::ParameterKind> lists[] = {
        { &vant::sliderParamIds, vant::ParameterKind::Float },
        { &vant::comboParamIds, vant::ParameterKind::Choice },
        { &vant::toggleParamIds, vant::ParameterKind::Bool },
    };

    for (const auto& [ids, kind] : lists)
    {
        for (const auto& id : *ids)
        {
            const auto* spec = vant::findParameterSpec (id);
            ASSERT_NE (spec, nullptr) << id;
            EXPECT_EQ (spec->kind, kind) << id;
            EXPECT_TRUE (seen.insert (id).second) << id << " is listed twice";
        }
    }

    // With every listed ID known and none repeated, 78 + 21 + 23 = 122 distinct IDs must equal the
    // catalogue's count, so no parameter is left out.
    EXPECT_EQ ((int) seen.size(), vant::kNumParameters);
}

TEST (BridgeParameterIds, OrderIsTheBridgeOrderNotTheCatalogueOrder)
{
    // Spot checks at the ends and the seams of each list; the order fixes relay indices and the reply order.
    EXPECT_EQ (vant::sliderParamIds[0], "masterVolume");
    EXPECT_EQ (vant::sliderParamIds[18], "glide");
    EXPECT_EQ (vant::sliderParamIds[19], "filterCutoff");
    EXPECT_EQ (vant::sliderParamIds[67], "bpm");
    EXPECT_EQ (vant::sliderParamIds[77], "pitchWheel");
    EXPECT_EQ (vant::comboParamIds[0], "voiceMode");
    EXPECT_EQ (vant::comboParamIds[12], "pitchBendRange");
    EXPECT_EQ (vant::comboParamIds[20], "eqHighSlope");
    EXPECT_EQ (vant::toggleParamIds[0], "delaySync");
    EXPECT_EQ (vant::toggleParamIds[22], "osc2Sync");
}
