/*
 * fmi_api.h - the C interface of an FMU's binary, FMI 2.0 and FMI 3.0, as
 * the adapter calls it and the test FMUs implement it.
 *
 * Written for this project from the standard's documentation: the types,
 * status codes, callback records and function signatures an FMU exports
 * under their standard names (fmi2DoStep, fmi3GetFloat64, ...). Each
 * function is declared as a pointer type, since the adapter looks every
 * one up in the FMU's library at run time; an FMU's own sources declare
 * the functions with FMI_EXPORT and these signatures.
 */
#ifndef TESK_FMI_API_H
#define TESK_FMI_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declares two separate sets of C types, one per FMI version, and emits no code, so including this
   header creates no link dependency on an FMU. A name ending in TYPE is a function type, so a
   symbol found at run time is held in a pointer such as `fmi2DoStepTYPE *`. An instantiate call
   yields an opaque handle that later calls take as first argument. The usual order is instantiate,
   enter and exit initialization mode, step or integrate, terminate, free. The types must match the
   standard's binary layout exactly, since a mismatch with an FMU's library is caught by neither
   compiler nor linker. */
#define FMI_EXPORT __attribute__((visibility("default")))

/* ------------------------------------------------------------------------
 * FMI 2.0
 * ---------------------------------------------------------------------- */

typedef void *fmi2Component;
/* Belongs to the caller: an FMU does not look inside it, but hands it back as the first argument
   of the callbacks so they can find their own context. */
typedef void *fmi2ComponentEnvironment;
typedef void *fmi2FMUstate;
/* In FMI 2.0 a reference identifies a variable only together with its base type: a Real and an
   Integer may both carry reference 3, and the accessor called decides which one is meant. */
typedef unsigned int fmi2ValueReference;
typedef double fmi2Real;
typedef int fmi2Integer;
/* An int, while fmi3Boolean is a C bool, so Boolean arrays have different element sizes in the two
   versions and cannot be passed from one to the other without converting each element. */
typedef int fmi2Boolean;
typedef char fmi2Char;
typedef const fmi2Char *fmi2String;
typedef char fmi2Byte;

#define fmi2True 1
#define fmi2False 0

/* The values run from 0 to 5. Severity rises from fmi2OK to fmi2Fatal (4), but fmi2Pending (5) is
   not a failure: it means an asynchronous step is still running. A test such as `status >
   fmi2Warning` therefore also catches a pending step. */
typedef enum { fmi2OK, fmi2Warning, fmi2Discard, fmi2Error, fmi2Fatal, fmi2Pending } fmi2Status;
typedef enum { fmi2ModelExchange, fmi2CoSimulation } fmi2Type;
/* Selects what a status query asks for, and the kind must suit the getter: fmi2DoStepStatus yields
   a status, fmi2LastSuccessfulTime a Real and fmi2Terminated a Boolean. */
typedef enum { fmi2DoStepStatus, fmi2PendingStatus, fmi2LastSuccessfulTime, fmi2Terminated } fmi2StatusKind;

/* The logger: `message` is a printf format for the arguments after it. */
typedef void (*fmi2CallbackLogger)(fmi2ComponentEnvironment env, fmi2String instanceName, fmi2Status status,
                                   fmi2String category, fmi2String message, ...);
/* Shaped like calloc: the request is for nobj * size bytes, zero-filled. Memory obtained here must
   go back through the freeMemory of the same record, because the FMU and the caller may use
   different heaps. */
typedef void *(*fmi2CallbackAllocateMemory)(size_t nobj, size_t size);
typedef void (*fmi2CallbackFreeMemory)(void *obj);
typedef void (*fmi2StepFinished)(fmi2ComponentEnvironment env, fmi2Status status);

/* Passed to fmi2Instantiate by pointer, so an FMU may keep the address; the record should live at
   least as long as the instance. The field order is part of the binary interface. */
typedef struct {
  fmi2CallbackLogger logger;
  fmi2CallbackAllocateMemory allocateMemory;
  fmi2CallbackFreeMemory freeMemory;
  /* May be null, in which case the FMU has to complete each fmi2DoStep before returning. */
  fmi2StepFinished stepFinished;
  fmi2ComponentEnvironment componentEnvironment;
} fmi2CallbackFunctions;

/* Filled by fmi2NewDiscreteStates. The caller repeats that call while newDiscreteStatesNeeded is
   true, and reads nextEventTime only if nextEventTimeDefined is true. With a 4-byte int and 8-byte
   alignment for double, the five flags take 20 bytes and nextEventTime starts at offset 24, so
   reordering or retyping a field breaks the exchange. */
typedef struct {
  fmi2Boolean newDiscreteStatesNeeded;
  fmi2Boolean terminateSimulation;
  fmi2Boolean nominalsOfContinuousStatesChanged;
  fmi2Boolean valuesOfContinuousStatesChanged;
  fmi2Boolean nextEventTimeDefined;
  fmi2Real nextEventTime;
} fmi2EventInfo;

/* Both interfaces */
typedef const char *fmi2GetTypesPlatformTYPE(void);
typedef const char *fmi2GetVersionTYPE(void);
typedef fmi2Status fmi2SetDebugLoggingTYPE(fmi2Component c, fmi2Boolean loggingOn, size_t nCategories,
                                           const fmi2String categories[]);
/* Returns null on failure, so the result needs a check before use. fmuGUID has to equal the one in
   the FMU's model description, and fmuResourceLocation is a URI, whereas FMI 3.0 takes a plain
   path. */
typedef fmi2Component fmi2InstantiateTYPE(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                                          fmi2String fmuResourceLocation, const fmi2CallbackFunctions *functions,
                                          fmi2Boolean visible, fmi2Boolean loggingOn);
typedef void fmi2FreeInstanceTYPE(fmi2Component c);
/* Called before fmi2EnterInitializationMode. tolerance and stopTime carry meaning only when the
   flag before each is true. */
typedef fmi2Status fmi2SetupExperimentTYPE(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                           fmi2Real startTime, fmi2Boolean stopTimeDefined, fmi2Real stopTime);
typedef fmi2Status fmi2EnterInitializationModeTYPE(fmi2Component c);
typedef fmi2Status fmi2ExitInitializationModeTYPE(fmi2Component c);
typedef fmi2Status fmi2TerminateTYPE(fmi2Component c);
/* Puts the instance back to its state just after instantiation, so experiment setup and
   initialization have to be done again before stepping. */
typedef fmi2Status fmi2ResetTYPE(fmi2Component c);
/* vr and value are parallel arrays of nvr elements: with vr = {7, 2}, value[0] receives variable 7
   and value[1] variable 2. */
typedef fmi2Status fmi2GetRealTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]);
typedef fmi2Status fmi2GetIntegerTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      fmi2Integer value[]);
typedef fmi2Status fmi2GetBooleanTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      fmi2Boolean value[]);
/* The returned pointers refer to memory of the FMU, which may be released or reused at the next
   call into it, so the caller copies the text first. */
typedef fmi2Status fmi2GetStringTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     fmi2String value[]);
typedef fmi2Status fmi2SetRealTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                   const fmi2Real value[]);
typedef fmi2Status fmi2SetIntegerTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      const fmi2Integer value[]);
typedef fmi2Status fmi2SetBooleanTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      const fmi2Boolean value[]);
typedef fmi2Status fmi2SetStringTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     const fmi2String value[]);

/* Model exchange */
typedef fmi2Status fmi2EnterEventModeTYPE(fmi2Component c);
typedef fmi2Status fmi2NewDiscreteStatesTYPE(fmi2Component c, fmi2EventInfo *eventInfo);
typedef fmi2Status fmi2EnterContinuousTimeModeTYPE(fmi2Component c);
/* Called after an accepted integrator step, not after trial evaluations. If enterEventMode comes
   back true, the caller switches to event mode before integrating further. */
typedef fmi2Status fmi2CompletedIntegratorStepTYPE(fmi2Component c, fmi2Boolean noSetFMUStatePriorToCurrentPoint,
                                                   fmi2Boolean *enterEventMode, fmi2Boolean *terminateSimulation);
typedef fmi2Status fmi2SetTimeTYPE(fmi2Component c, fmi2Real time);
typedef fmi2Status fmi2SetContinuousStatesTYPE(fmi2Component c, const fmi2Real x[], size_t nx);
typedef fmi2Status fmi2GetDerivativesTYPE(fmi2Component c, fmi2Real derivatives[], size_t nx);
/* A change of sign in an indicator between two points marks a state event, which the caller's
   integrator then locates in time. */
typedef fmi2Status fmi2GetEventIndicatorsTYPE(fmi2Component c, fmi2Real eventIndicators[], size_t ni);
typedef fmi2Status fmi2GetContinuousStatesTYPE(fmi2Component c, fmi2Real x[], size_t nx);
typedef fmi2Status fmi2GetNominalsOfContinuousStatesTYPE(fmi2Component c, fmi2Real x_nominal[], size_t nx);

/* Co-simulation */
typedef fmi2Status fmi2DoStepTYPE(fmi2Component c, fmi2Real currentCommunicationPoint,
                                  fmi2Real communicationStepSize, fmi2Boolean noSetFMUStatePriorToCurrentPoint);
/* Meaningful only while a step that returned fmi2Pending is still running. */
typedef fmi2Status fmi2CancelStepTYPE(fmi2Component c);
typedef fmi2Status fmi2GetStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2Status *value);
/* After fmi2DoStep returns fmi2Discard, asking for fmi2LastSuccessfulTime tells how far the step
   got. */
typedef fmi2Status fmi2GetRealStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2Real *value);
typedef fmi2Status fmi2GetBooleanStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2Boolean *value);

/* ------------------------------------------------------------------------
 * FMI 3.0
 * ---------------------------------------------------------------------- */

typedef void *fmi3Instance;
typedef void *fmi3InstanceEnvironment;
typedef void *fmi3FMUState;
typedef uint32_t fmi3ValueReference;
typedef float fmi3Float32;
typedef double fmi3Float64;
typedef int8_t fmi3Int8;
typedef uint8_t fmi3UInt8;
typedef int16_t fmi3Int16;
typedef uint16_t fmi3UInt16;
typedef int32_t fmi3Int32;
typedef uint32_t fmi3UInt32;
typedef int64_t fmi3Int64;
typedef uint64_t fmi3UInt64;
typedef bool fmi3Boolean;
typedef char fmi3Char;
typedef const fmi3Char *fmi3String;
typedef uint8_t fmi3Byte;
typedef const fmi3Byte *fmi3Binary;
typedef bool fmi3Clock;

#define fmi3True true
#define fmi3False false

/* Has no pending value, so here the numbers 0 to 4 do rise with severity. */
typedef enum { fmi3OK, fmi3Warning, fmi3Discard, fmi3Error, fmi3Fatal } fmi3Status;

/* Takes a finished message, not a printf format, so a percent sign in it is ordinary text. */
typedef void (*fmi3LogMessageCallback)(fmi3InstanceEnvironment env, fmi3Status status, fmi3String category,
                                       fmi3String message);
/* The last two pointers are outputs of the callback: earlyReturnTime counts only when
   earlyReturnRequested is set to true. */
typedef void (*fmi3IntermediateUpdateCallback)(fmi3InstanceEnvironment env, fmi3Float64 intermediateUpdateTime,
                                               fmi3Boolean intermediateVariableSetRequested,
                                               fmi3Boolean intermediateVariableGetAllowed,
                                               fmi3Boolean intermediateStepFinished, fmi3Boolean canReturnEarly,
                                               fmi3Boolean *earlyReturnRequested, fmi3Float64 *earlyReturnTime);

typedef const char *fmi3GetVersionTYPE(void);
typedef fmi3Status fmi3SetDebugLoggingTYPE(fmi3Instance instance, fmi3Boolean loggingOn, size_t nCategories,
                                           const fmi3String categories[]);
typedef fmi3Instance fmi3InstantiateModelExchangeTYPE(fmi3String instanceName, fmi3String instantiationToken,
                                                      fmi3String resourcePath, fmi3Boolean visible,
                                                      fmi3Boolean loggingOn, fmi3InstanceEnvironment env,
                                                      fmi3LogMessageCallback logMessage);
/* requiredIntermediateVariables holds nRequiredIntermediateVariables references. The choice made
   in eventModeUsed governs whether the caller handles events between steps itself. */
typedef fmi3Instance fmi3InstantiateCoSimulationTYPE(
    fmi3String instanceName, fmi3String instantiationToken, fmi3String resourcePath, fmi3Boolean visible,
    fmi3Boolean loggingOn, fmi3Boolean eventModeUsed, fmi3Boolean earlyReturnAllowed,
    const fmi3ValueReference requiredIntermediateVariables[], size_t nRequiredIntermediateVariables,
    fmi3InstanceEnvironment env, fmi3LogMessageCallback logMessage,
    fmi3IntermediateUpdateCallback intermediateUpdate);
typedef void fmi3FreeInstanceTYPE(fmi3Instance instance);
/* Also takes the tolerance and time range, which FMI 2.0 passes in a separate setup call. */
typedef fmi3Status fmi3EnterInitializationModeTYPE(fmi3Instance instance, fmi3Boolean toleranceDefined,
                                                   fmi3Float64 tolerance, fmi3Float64 startTime,
                                                   fmi3Boolean stopTimeDefined, fmi3Float64 stopTime);
typedef fmi3Status fmi3ExitInitializationModeTYPE(fmi3Instance instance);
typedef fmi3Status fmi3EnterEventModeTYPE(fmi3Instance instance);
typedef fmi3Status fmi3TerminateTYPE(fmi3Instance instance);
typedef fmi3Status fmi3ResetTYPE(fmi3Instance instance);

/* Getters and setters: one pair per type, all of one shape. */
#define FMI3_ACCESSOR_TYPES(Name, T)                                                                        \
  typedef fmi3Status fmi3Get##Name##TYPE(fmi3Instance instance, const fmi3ValueReference vr[], size_t nvr, \
                                         T values[], size_t nValues);                                        \
  typedef fmi3Status fmi3Set##Name##TYPE(fmi3Instance instance, const fmi3ValueReference vr[], size_t nvr, \
                                         const T values[], size_t nValues);
/* Expands to fmi3GetFloat32TYPE and fmi3SetFloat32TYPE. nValues can exceed nvr because a variable
   may be an array: a scalar and a 3-element vector give nvr = 2 and nValues = 4, stored one after
   the other in the order of vr. */
FMI3_ACCESSOR_TYPES(Float32, fmi3Float32)
FMI3_ACCESSOR_TYPES(Float64, fmi3Float64)
FMI3_ACCESSOR_TYPES(Int8, fmi3Int8)
FMI3_ACCESSOR_TYPES(UInt8, fmi3UInt8)
FMI3_ACCESSOR_TYPES(Int16, fmi3Int16)
FMI3_ACCESSOR_TYPES(UInt16, fmi3UInt16)
FMI3_ACCESSOR_TYPES(Int32, fmi3Int32)
FMI3_ACCESSOR_TYPES(UInt32, fmi3UInt32)
FMI3_ACCESSOR_TYPES(Int64, fmi3Int64)
FMI3_ACCESSOR_TYPES(UInt64, fmi3UInt64)
FMI3_ACCESSOR_TYPES(Boolean, fmi3Boolean)
FMI3_ACCESSOR_TYPES(String, fmi3String)
#undef FMI3_ACCESSOR_TYPES

typedef fmi3Status fmi3UpdateDiscreteStatesTYPE(fmi3Instance instance, fmi3Boolean *discreteStatesNeedUpdate,
                                                fmi3Boolean *terminateSimulation,
                                                fmi3Boolean *nominalsOfContinuousStatesChanged,
                                                fmi3Boolean *valuesOfContinuousStatesChanged,
                                                fmi3Boolean *nextEventTimeDefined, fmi3Float64 *nextEventTime);

/* Model exchange */
typedef fmi3Status fmi3EnterContinuousTimeModeTYPE(fmi3Instance instance);
typedef fmi3Status fmi3CompletedIntegratorStepTYPE(fmi3Instance instance,
                                                   fmi3Boolean noSetFMUStatePriorToCurrentPoint,
                                                   fmi3Boolean *enterEventMode, fmi3Boolean *terminateSimulation);
typedef fmi3Status fmi3SetTimeTYPE(fmi3Instance instance, fmi3Float64 time);
typedef fmi3Status fmi3SetContinuousStatesTYPE(fmi3Instance instance, const fmi3Float64 continuousStates[],
                                               size_t nContinuousStates);
typedef fmi3Status fmi3GetContinuousStateDerivativesTYPE(fmi3Instance instance, fmi3Float64 derivatives[],
                                                         size_t nContinuousStates);
typedef fmi3Status fmi3GetEventIndicatorsTYPE(fmi3Instance instance, fmi3Float64 eventIndicators[],
                                              size_t nEventIndicators);
typedef fmi3Status fmi3GetContinuousStatesTYPE(fmi3Instance instance, fmi3Float64 continuousStates[],
                                               size_t nContinuousStates);
typedef fmi3Status fmi3GetNumberOfEventIndicatorsTYPE(fmi3Instance instance, size_t *nEventIndicators);
/* Asked at run time to size the state and derivative arrays, since the count can depend on
   structural parameters. */
typedef fmi3Status fmi3GetNumberOfContinuousStatesTYPE(fmi3Instance instance, size_t *nContinuousStates);

/* Co-simulation */
typedef fmi3Status fmi3EnterStepModeTYPE(fmi3Instance instance);
/* The outputs matter even on fmi3OK. If a step from 2.0 of size 0.5 returns early at 2.3,
   earlyReturn is true, lastSuccessfulTime is 2.3, and the next step starts there, not at 2.5. When
   eventHandlingNeeded is true, the caller enters event mode, updates the discrete states, then
   returns through fmi3EnterStepMode. */
typedef fmi3Status fmi3DoStepTYPE(fmi3Instance instance, fmi3Float64 currentCommunicationPoint,
                                  fmi3Float64 communicationStepSize, fmi3Boolean noSetFMUStatePriorToCurrentPoint,
                                  fmi3Boolean *eventHandlingNeeded, fmi3Boolean *terminateSimulation,
                                  fmi3Boolean *earlyReturn, fmi3Float64 *lastSuccessfulTime);

#ifdef __cplusplus
}
#endif

#endif
