// The FMU the adapter holds open, as the model code half of the adapter
// sees it: the description, the FMU's functions, the variable tables the
// model interface hands out, and the instance of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fmi_api.h"
#include "model_description.h"
#include "tesk_model.h"

namespace fmu {

// The functions of an FMU's binary the adapter calls, looked up by their
// standard names; those an interface does not need stay null.
struct Fmi2Functions {
  fmi2InstantiateTYPE *Instantiate = nullptr;
  fmi2FreeInstanceTYPE *FreeInstance = nullptr;
  fmi2SetupExperimentTYPE *SetupExperiment = nullptr;
  fmi2EnterInitializationModeTYPE *EnterInitializationMode = nullptr;
  fmi2ExitInitializationModeTYPE *ExitInitializationMode = nullptr;
  fmi2TerminateTYPE *Terminate = nullptr;
  fmi2GetRealTYPE *GetReal = nullptr;
  fmi2GetIntegerTYPE *GetInteger = nullptr;
  fmi2GetBooleanTYPE *GetBoolean = nullptr;
  fmi2SetRealTYPE *SetReal = nullptr;
  fmi2SetIntegerTYPE *SetInteger = nullptr;
  fmi2SetBooleanTYPE *SetBoolean = nullptr;
  fmi2DoStepTYPE *DoStep = nullptr;
  fmi2EnterEventModeTYPE *EnterEventMode = nullptr;
  fmi2NewDiscreteStatesTYPE *NewDiscreteStates = nullptr;
  fmi2EnterContinuousTimeModeTYPE *EnterContinuousTimeMode = nullptr;
  fmi2CompletedIntegratorStepTYPE *CompletedIntegratorStep = nullptr;
  fmi2SetTimeTYPE *SetTime = nullptr;
  fmi2SetContinuousStatesTYPE *SetContinuousStates = nullptr;
  fmi2GetDerivativesTYPE *GetDerivatives = nullptr;
  fmi2GetEventIndicatorsTYPE *GetEventIndicators = nullptr;
  fmi2GetContinuousStatesTYPE *GetContinuousStates = nullptr;
};

struct Fmi3Functions {
  fmi3InstantiateCoSimulationTYPE *InstantiateCoSimulation = nullptr;
  fmi3InstantiateModelExchangeTYPE *InstantiateModelExchange = nullptr;
  fmi3FreeInstanceTYPE *FreeInstance = nullptr;
  fmi3EnterInitializationModeTYPE *EnterInitializationMode = nullptr;
  fmi3ExitInitializationModeTYPE *ExitInitializationMode = nullptr;
  fmi3TerminateTYPE *Terminate = nullptr;
  fmi3GetFloat64TYPE *GetFloat64 = nullptr;
  fmi3GetFloat32TYPE *GetFloat32 = nullptr;
  fmi3GetInt8TYPE *GetInt8 = nullptr;
  fmi3GetUInt8TYPE *GetUInt8 = nullptr;
  fmi3GetInt16TYPE *GetInt16 = nullptr;
  fmi3GetUInt16TYPE *GetUInt16 = nullptr;
  fmi3GetInt32TYPE *GetInt32 = nullptr;
  fmi3GetUInt32TYPE *GetUInt32 = nullptr;
  fmi3GetInt64TYPE *GetInt64 = nullptr;
  fmi3GetUInt64TYPE *GetUInt64 = nullptr;
  fmi3GetBooleanTYPE *GetBoolean = nullptr;
  fmi3SetFloat64TYPE *SetFloat64 = nullptr;
  fmi3SetFloat32TYPE *SetFloat32 = nullptr;
  fmi3SetInt8TYPE *SetInt8 = nullptr;
  fmi3SetUInt8TYPE *SetUInt8 = nullptr;
  fmi3SetInt16TYPE *SetInt16 = nullptr;
  fmi3SetUInt16TYPE *SetUInt16 = nullptr;
  fmi3SetInt32TYPE *SetInt32 = nullptr;
  fmi3SetUInt32TYPE *SetUInt32 = nullptr;
  fmi3SetInt64TYPE *SetInt64 = nullptr;
  fmi3SetUInt64TYPE *SetUInt64 = nullptr;
  fmi3SetBooleanTYPE *SetBoolean = nullptr;
  fmi3DoStepTYPE *DoStep = nullptr;
  fmi3EnterEventModeTYPE *EnterEventMode = nullptr;
  fmi3UpdateDiscreteStatesTYPE *UpdateDiscreteStates = nullptr;
  fmi3EnterContinuousTimeModeTYPE *EnterContinuousTimeMode = nullptr;
  fmi3CompletedIntegratorStepTYPE *CompletedIntegratorStep = nullptr;
  fmi3SetTimeTYPE *SetTime = nullptr;
  fmi3SetContinuousStatesTYPE *SetContinuousStates = nullptr;
  fmi3GetContinuousStateDerivativesTYPE *GetContinuousStateDerivatives = nullptr;
  fmi3GetEventIndicatorsTYPE *GetEventIndicators = nullptr;
  fmi3GetContinuousStatesTYPE *GetContinuousStates = nullptr;
};

// Variables of the FMU read or written together: one FMI type, its value
// references, and for each value the model variable and element it is.
struct ValueGroup {
  ValueType access = ValueType::Float64;  // the getter and setter used
  std::vector<uint32_t> vrs;              // one per FMU variable (an array's once)
  std::vector<size_t> counts;             // values per value reference
  std::vector<int> vars;                  // model variable of each value reference
  std::vector<TESK_VARIABLE *> records;   // and its record
  // Where the samples of the run going on go: each variable's series and
  // count in the run's dataset (the store keeps them in place for a run).
  std::vector<void *> series;
  std::vector<int *> counts_stored;
  int series_dataset = -1;
  size_t nvalues = 0;
  std::vector<double> values;             // nvalues, as doubles
};

// One variable of the model interface and where its value lives.
struct ModelVariable {
  TESK_VARIABLE record{};
  int fmu_var = -1;               // index in the description
  std::vector<unsigned char> value;  // size x element size
  std::vector<int> dims, lower, dim_types;
  double init_time = 0;
  std::vector<unsigned char> init_value;
  std::string name, equation;
  char *equations[1] = {nullptr};
};

}  // namespace fmu
