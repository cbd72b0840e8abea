// The positions studies give records, on the engine this program links.
#include "catalogue/Catalogue.h"
#include "tests/catalogue/CatalogueEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(CataloguePositionsTest, KeptByContentAcrossOpeningsAndForgotten)
{
    const std::string setting = FreshCatalogueSetting("CataloguePositions");
    // Positions are keyed by a 64-character hash string, and no record with that hash needs to be
    // catalogued.
    const std::string a(64, 'a');
    const std::string b(64, 'b');
    // The label mixes non-ASCII letters, quotes, a comma and a dash, to check that it is stored
    // and read back unchanged.
    const std::string label = "Tür \"Nord\", Regal 3 – 冷库";
    {
        std::string error;
        const auto catalogue = Catalogue::Open(setting, &error);
        ASSERT_NE(catalogue, nullptr) << error;
        // A hash with no position gives an empty string.
        EXPECT_EQ(catalogue->Position(a), "");
        ASSERT_TRUE(catalogue->SetPosition(a, "Door")) << catalogue->LastError();
        // A second SetPosition replaces the first, so only `label` survives the reopen.
        ASSERT_TRUE(catalogue->SetPosition(a, label)) << catalogue->LastError();
        ASSERT_TRUE(catalogue->SetPosition(b, "Back")) << catalogue->LastError();
    }
    std::string error;
    const auto reopened = Catalogue::Open(setting, &error);
    ASSERT_NE(reopened, nullptr) << error;
    // Read through a new Catalogue, so positions are stored in the catalogue itself, not held in
    // the object.
    EXPECT_EQ(reopened->Position(a), label);
    EXPECT_EQ(reopened->Position(b), "Back");
    // Setting an empty position is how a position is forgotten; afterwards it reads back as empty.
    ASSERT_TRUE(reopened->SetPosition(b, ""));
    EXPECT_EQ(reopened->Position(b), "");
}

} // namespace
