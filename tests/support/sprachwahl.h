#pragma once
// The language for one test or fixture, and the one before it afterwards: tests of one program
// share SprachIndex, and a test that finds rows or texts by their German captions must not
// depend on which tests ran before it.

#include "base/translate.h"

#include <cstdint>

class TestSprache {
public:
    explicit TestSprache(uint8_t index) : fAlt(SprachIndex) { SprachIndex = index; }
    ~TestSprache() { SprachIndex = fAlt; }
    TestSprache(const TestSprache&) = delete;
    TestSprache& operator=(const TestSprache&) = delete;
    void Setze(uint8_t index) { SprachIndex = index; }

private:
    uint8_t fAlt;
};
