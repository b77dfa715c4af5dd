// Feeds one byte string to the flex panels' JSON form: the text a script
// hands to "flexpanel_create_node". Used by the fuzzer and by its corpus
// test.
#pragma once

#include <cstddef>
#include <cstdint>

// Registers the flexpanel built-ins and the JSON reader the struct form
// parses with; once, before the first input (the runtime's value tables
// set up by the caller).
void FuzzFlexJsonSetUp();
// Makes a node from the text, lays it out, describes it as a struct and
// makes a second node from that description, then deletes both. A raised
// script error is a refusal; nothing else may fail. Returns 1 when a node
// was made, 0 when the text was refused.
int FuzzFlexJsonOnce(const uint8_t* data, size_t size);
