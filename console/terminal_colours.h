#pragma once
// How many colours a terminal shows, judged from its name: bright
// foregrounds are sent as 90 to 97 where there are 16 or more, as bold
// where there are 8.
namespace tvx {

int ColoursForTerm(const char* term, const char* colorterm);

}  // namespace tvx
