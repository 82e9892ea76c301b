// The page's program without its harness (observer.cpp), for measuring
// what the harness costs: it reports nothing, and gives the page only
// std::cin's state after main.
#include <iostream>

extern "C" int kysely_input_state() { return static_cast<int>(std::cin.rdstate()); }
