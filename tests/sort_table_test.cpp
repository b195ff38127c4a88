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
    "e\u0301cho",        // e and a combining acute: sorts as "e", then the accent
    "\u212Aelvin",       // the Kelvin sign lower-cases to "k"
    "Stra\u00DFe Zwei",  // "ß" stays as it is
    "Zebra",
    "\u00E1baco",                            // á
    "\u00C9COLE",                            // É
    "\u01C5emal",                            // the title-case digraph ǅ lower-cases to ǆ
    "\u039F\u0394\u039F\u03A3",              // ΟΔΟΣ: the last Σ becomes the final ς
    "\u03A3\u039F\u03A6\u0399\u0391",        // ΣΟΦΙΑ: the first Σ becomes σ
    "\u03A9mega",                            // Ω
    "\u042F\u0431\u043B\u043E\u043A\u043E",  // Яблоко
    "\u05E9\u05DC\u05D5\u05DD",              // שלום: Hebrew has no case
    "\uFF21\uFF22\uFF23",                    // ＡＢＣ in full width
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
        {"\u212Aelvin", "kelvin"},
        {"\u00C9COLE", "\u00E9cole"},
        {"\u01C5emal", "\u01C6emal"},
        {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
        {"\u03A3\u039F\u03A6\u0399\u0391", "\u03C3\u03BF\u03C6\u03B9\u03B1"},
        {"\u042F\u0431\u043B\u043E\u043A\u043E", "\u044F\u0431\u043B\u043E\u043A\u043E"},
        {"\uFF21\uFF22\uFF23", "\uFF41\uFF42\uFF43"},
        {"\u0130stanbul", "i\u0307stanbul"},  // İ: "i" and a combining dot above
    };
    for (const auto& c : cases) EXPECT_EQ(unicodeLower(c.name), c.lowered) << c.name;
}
