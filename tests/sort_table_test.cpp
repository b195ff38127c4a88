// The scanner's order over a fixed table of names from many scripts. The
// order is what the page shows, and it must be the same on every system the
// commands are built for: the list below is what the Linux build gives, and
// the Windows build (whose file names pass through UTF-16) checks it too.
// The names differ even when case is ignored, since Windows folders ignore it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/scanner.h"
#include "commands/text.h"
#include "support.h"

using namespace tunova::commands;
using tunova::test::TempDir;
using tunova::test::writeFile;

namespace {

// File stems in the scanner's order: lower-cased (full Unicode mapping, the
// final sigma included) and compared as UTF-8 bytes.
const std::vector<std::string> kSortedStems = {
    "10 Tracks",
    "2 Tracks",
    "Apple",
    "banana",
    "e\xCC\x81"
    "cho",  // e + combining acute: sorts as "e", then the accent
    "\xE2\x84\xAA"
    "elvin",  // Kelvin sign: lower-cases to "k"
    "Zebra",
    "\xC3\xA1"
    "baco",  // á
    "\xC3\x89"
    "COLE",  // ÉCOLE
    "Stra\xC3\x9F"
    "e Zwei",  // Straße: ß stays, so it sorts after "stra" + any ASCII
    "\xC7\x85"
    "emal",                                      // ǅ (title-case digraph) lower-cases to ǆ
    "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",          // ΟΔΟΣ: the last Σ becomes the final ς
    "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",  // ΣΟΦΙΑ: the first Σ becomes σ
    "\xCE\xA9"
    "mega",                                              // Ωmega
    "\xD0\xAF\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE",  // Яблоко
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",                  // שלום (no case)
    "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3",              // ＡＢＣ (full width)
};

}  // namespace

TEST(SortTable, ScannerOrdersTheTableTheSameEverywhere) {
    TempDir dir;
    // Made in reverse, so that an order the folder happens to list them in
    // cannot pass for the sort.
    for (auto it = kSortedStems.rbegin(); it != kSortedStems.rend(); ++it) writeFile(dir / (*it + ".mp3"), "x");
    const auto scanned = scanDirectory(dir.path());
    ASSERT_TRUE(scanned.ok()) << scanned.error();
    std::vector<std::string> names;
    for (const auto& track : scanned.value().tracks) names.push_back(track.name);
    EXPECT_EQ(names, kSortedStems);
}

TEST(SortTable, LowerCasingOfTheTable) {
    // The keys behind the order, for the names whose mapping is not the
    // plain ASCII one.
    const struct {
        std::string name;
        std::string lowered;
    } cases[] = {
        {"\xE2\x84\xAA"
         "elvin",
         "kelvin"},
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole"},
        {"\xC7\x85"
         "emal",
         "\xC7\x86"
         "emal"},
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},
        {"\xD0\xAF\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE", "\xD1\x8F\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA\xD0\xBE"},
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83"},
        {"\xC4\xB0"
         "stanbul",
         "i\xCC\x87"
         "stanbul"},  // İ: i and a combining dot above
    };
    for (const auto& c : cases) EXPECT_EQ(unicodeLower(c.name), c.lowered) << c.name;
}
