// Sample user libraries for the "DLL import" component, one per variant macro, written the way a
// library author would against components/analog/tessel_userlib.h.

#include "components/analog/tessel_userlib.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

extern "C" {

#if defined(USERLIB_BEIDE)
// Both families' pass, counts from both count entries, names from both name entries.
uint8_t NumInputs(void) { return 3; }
uint8_t NumInputsEx(PDLLParam) { return 5; }
uint8_t NumOutputs(void) { return 2; }
void InputName(uint8_t Channel, unsigned char* Result)
{
    const int n = std::snprintf(reinterpret_cast<char*>(Result + 1), 255, "Ein%d", Channel);
    Result[0] = static_cast<unsigned char>(n);
}
void GetOutputName(uint8_t Channel, char* Name) { std::snprintf(Name, 256, "Ausgang_Nummer_%d", Channel); }
void Calculate(PDLLParam In, PDLLParam Out, PDLLParam User)
{
    tessel_ext_set(Out, 0, 1);
    tessel_ext_set(User, 0, 10);
    for (int i = 0; i < 5; ++i)
        tessel_ext_set(User, 2 + i, tessel_ext_get(In, i));
}
void CCalculate(PCDLLParam In, PCDLLParam Out, PCDLLParam User)
{
    Out[0] = 2;
    Out[1] = In[0];
    User[1] = User[0] + 1; // sees what Calculate left
}
#elif defined(USERLIB_STRICH)
// Only reachable through the underscore names.
uint8_t _CNumOutputsEx(PCDLLParam) { return 1; }
void _CCalculate(PCDLLParam, PCDLLParam Out, PCDLLParam) { Out[0] = 7; }
#elif defined(USERLIB_VIELE)
uint8_t NumInputs(void) { return 200; }
uint8_t NumOutputs(void) { return 255; }
#elif defined(USERLIB_TEXTE)
// Texts, the run's calls, settings, init values and a library that throws.
uint8_t NumInputs(void) { return 2; }
uint8_t NumOutputs(void) { return 2; }
void InitValues(PDLLParam Out, PDLLParam User)
{
    tessel_ext_set(User, 30, 3.5L);
    tessel_ext_set(Out, 0, 99);
}
void SimStart(PDLLParam, PDLLParam, PDLLParam User) { tessel_ext_set(User, 10, tessel_ext_get(User, 100)); }
void SimStop(PDLLParam, PDLLParam, PDLLParam User) { tessel_ext_set(User, 12, tessel_ext_get(User, 100)); }
void CalculateEx(PDLLParam In, PDLLParam Out, PDLLParam User, PStringParam S)
{
    if (tessel_ext_get(In, 0) > 100)
        throw std::runtime_error("Eingang zu gross");
    tessel_ext_set(User, 11, tessel_ext_get(User, 100));
    tessel_ext_set(Out, 0, 42);
    tessel_ext_set(Out, 1, static_cast<long double>(std::strlen(S[1])));
    if (tessel_ext_get(User, 40) == 1)
        std::memset(S[1], 'y', TESSEL_DLL_TEXT_GROESSE); // no zero anywhere
}
void Configure(PDLLParam User) { tessel_ext_set(User, 20, 1); }
void CConfigure(PCDLLParam User) { User[21] = 1; }
#elif defined(USERLIB_VIER)
// Four inputs and four outputs on the C family only, doing next to nothing: the pass benchmark's.
uint8_t CNumInputsEx(PCDLLParam) { return 4; }
uint8_t CNumOutputsEx(PCDLLParam) { return 4; }
void CCalculate(PCDLLParam In, PCDLLParam Out, PCDLLParam)
{
    for (int k = 0; k < 4; ++k)
        Out[k] = In[k];
}
#endif

} // extern "C"
