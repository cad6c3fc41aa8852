/*
 * Tessel user libraries: the interface between the "DLL import" component (TBTDLL) and a shared
 * library written by a user. Include this header in the library and export any of the entry
 * points below; each one is optional. The component looks every name up as written and, when it
 * is missing, with a leading underscore ("_Calculate").
 *
 * Build on Linux, for example:
 *     cc -shared -fPIC -o mylib.so mylib.c
 * and choose the .so file in the component's dialog. A project that names "mylib.dll" also finds
 * "mylib.so" in the same place.
 *
 * Every entry point uses the platform's C calling convention. Two families exist, which may be
 * mixed in one library:
 *
 * - The C family works on arrays of 101 doubles (TCDLLParam).
 * - The extended family works on arrays of 101 packed 80-bit extended values (TDLLParam,
 *   1010 bytes, 10 bytes per value without padding). Use tessel_ext_get / tessel_ext_set to
 *   read and write them.
 *
 * Arrays: element i of the input array is input pin i, element k of the output array output
 * pin k. User values 0 to 99 belong to the library (parameters, state, settings) and are saved
 * with the project; element 100 holds the component's number (1 for DLL1) before the start,
 * pass and stop calls and before the settings window opens. The component writes an output
 * after every call that gets the output array, from what the array holds: outputs are never
 * cleared between calls.
 *
 * Pin counts above 101 are taken as 101. Pin names are cut to 10 characters; a name beginning
 * with "$" makes a text pin.
 *
 * Texts (CalculateEx, CCalculateEx, names) are in Windows-1252. Each of the 101 text buffers
 * holds up to 2001 characters and the terminating zero (2002 bytes); buffer i carries the text
 * of input i into the call and the text of output i out of it. Input texts are cut to 2001
 * characters, and byte 2001 of every buffer is set to zero after each call.
 *
 * An exception (C++) escaping an entry point stops the run with a message.
 */
#ifndef TESSEL_USERLIB_H
#define TESSEL_USERLIB_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TESSEL_DLL_WERTE 101          /* elements of every array */
#define TESSEL_DLL_EXT_GROESSE 10     /* bytes of one packed extended value */
#define TESSEL_DLL_TEXT_GROESSE 2002  /* bytes of one text buffer, the zero included */
#define TESSEL_DLL_NAME_GROESSE 256   /* bytes of a name buffer */

typedef unsigned char TDLLParam[TESSEL_DLL_WERTE * TESSEL_DLL_EXT_GROESSE];
typedef unsigned char* PDLLParam;
typedef double TCDLLParam[TESSEL_DLL_WERTE];
typedef double* PCDLLParam;
typedef char* TStringParam[TESSEL_DLL_WERTE];
typedef char** PStringParam;

#if defined(__GNUC__)
#define TESSEL_DLL_EXPORT __attribute__((visibility("default")))
#else
#define TESSEL_DLL_EXPORT
#endif

/* Reading and writing element i of an extended array (x86-64: long double is the 80-bit type). */
static inline long double tessel_ext_get(const unsigned char* a, int i)
{
    long double x = 0;
    memcpy(&x, a + i * TESSEL_DLL_EXT_GROESSE, TESSEL_DLL_EXT_GROESSE);
    return x;
}
static inline void tessel_ext_set(unsigned char* a, int i, long double x)
{
    memcpy(a + i * TESSEL_DLL_EXT_GROESSE, &x, TESSEL_DLL_EXT_GROESSE);
}

/* Extended family. InputName/OutputName write a length-prefixed text (one length byte, then up
 * to 255 characters) into the 256-byte buffer passed last. */
typedef uint8_t (*TNumInputsFunc)(void);
typedef uint8_t (*TNumOutputsFunc)(void);
typedef uint8_t (*TNumInputsFuncEx)(PDLLParam UserValues);
typedef uint8_t (*TNumOutputsFuncEx)(PDLLParam UserValues);
typedef void (*TInputNameFunc)(uint8_t Channel, unsigned char* Result);
typedef void (*TOutputNameFunc)(uint8_t Channel, unsigned char* Result);
typedef void (*TInitProc)(PDLLParam OutputValues, PDLLParam UserValues);
typedef void (*TSimStartProc)(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues);
typedef void (*TSimStopProc)(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues);
typedef void (*TCalculateProc)(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues);
typedef void (*TCalculateProcEx)(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues,
                                 PStringParam StringValues);
typedef void (*TConfigureProc)(PDLLParam UserValues);

/* C family. GetInputName/GetOutputName write a zero-terminated text into a 256-byte buffer. */
typedef uint8_t (*TCNumInputsFuncEx)(PCDLLParam UserValues);
typedef uint8_t (*TCNumOutputsFuncEx)(PCDLLParam UserValues);
typedef void (*TCInputNameProc)(uint8_t Channel, char* Name);
typedef void (*TCOutputNameProc)(uint8_t Channel, char* Name);
typedef void (*TCInitProc)(PCDLLParam OutputValues, PCDLLParam UserValues);
typedef void (*TCSimStartProc)(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues);
typedef void (*TCSimStopProc)(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues);
typedef void (*TCCalculateProc)(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues);
typedef void (*TCCalculateProcEx)(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues,
                                  PStringParam StringValues);
typedef void (*TCConfigureProc)(PCDLLParam UserValues);

/* The entry points a library may export, with the type each must have. (The program that loads
 * libraries defines TESSEL_USERLIB_NO_PROTOTYPES: it only needs the types.) */
#ifndef TESSEL_USERLIB_NO_PROTOTYPES
TESSEL_DLL_EXPORT uint8_t NumInputs(void);
TESSEL_DLL_EXPORT uint8_t NumOutputs(void);
TESSEL_DLL_EXPORT uint8_t NumInputsEx(PDLLParam UserValues);
TESSEL_DLL_EXPORT uint8_t NumOutputsEx(PDLLParam UserValues);
TESSEL_DLL_EXPORT uint8_t CNumInputsEx(PCDLLParam UserValues);
TESSEL_DLL_EXPORT uint8_t CNumOutputsEx(PCDLLParam UserValues);
TESSEL_DLL_EXPORT void InputName(uint8_t Channel, unsigned char* Result);
TESSEL_DLL_EXPORT void OutputName(uint8_t Channel, unsigned char* Result);
TESSEL_DLL_EXPORT void GetInputName(uint8_t Channel, char* Name);
TESSEL_DLL_EXPORT void GetOutputName(uint8_t Channel, char* Name);
TESSEL_DLL_EXPORT void InitValues(PDLLParam OutputValues, PDLLParam UserValues);
TESSEL_DLL_EXPORT void CInitValues(PCDLLParam OutputValues, PCDLLParam UserValues);
TESSEL_DLL_EXPORT void SimStart(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues);
TESSEL_DLL_EXPORT void CSimStart(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues);
TESSEL_DLL_EXPORT void SimStop(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues);
TESSEL_DLL_EXPORT void CSimStop(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues);
TESSEL_DLL_EXPORT void Calculate(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues);
TESSEL_DLL_EXPORT void CCalculate(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues);
TESSEL_DLL_EXPORT void CalculateEx(PDLLParam InputValues, PDLLParam OutputValues, PDLLParam UserValues,
                                   PStringParam StringValues);
TESSEL_DLL_EXPORT void CCalculateEx(PCDLLParam InputValues, PCDLLParam OutputValues, PCDLLParam UserValues,
                                    PStringParam StringValues);
TESSEL_DLL_EXPORT void Configure(PDLLParam UserValues);
TESSEL_DLL_EXPORT void CConfigure(PCDLLParam UserValues);
#endif

#ifdef __cplusplus
}
#endif

#endif /* TESSEL_USERLIB_H */
