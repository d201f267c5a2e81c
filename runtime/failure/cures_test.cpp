#include "runtime/failure/cures.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

// A fill may stand more than once and in any order; a gap in the numbers
// is no cure's words.
static_assert(cure_table::Fills("give {2} to {1}, then {1}") == 2);
static_assert(cure_table::Fills("no fills") == 0);
static_assert(cure_table::Fills("only {2}") == -1);

TEST(Cures, EachFillTakesItsPlaceWhereverItStands) {
  EXPECT_EQ(CureText<Cure::kGiveBoardWhole>("bbs", "/srv/bbs"),
            "to mend: give the whole board to bbs, as root: chown -R bbs: /srv/bbs");
  const std::string_view fills[] = {"one", "two"};
  EXPECT_EQ(FillCure("{2}, {1} and {1}: {3}", fills, 2), "two, one and one: {3}");
}

}  // namespace
}  // namespace tvx
