// trial1: a learning-curve energy supply model.
//
// Demand for energy grows with population and income. It is met by a
// renewable supply whose unit cost falls along a learning curve (every
// doubling of cumulative production CumLearn cuts the cost by LearnRate)
// and by fossil fuel drawn from finite reserves, whose cost rises with
// fuel price, carbon tax and depletion. The renewable share follows the
// cost gap. Five renewable technologies share the supply by attractiveness,
// four regions take fixed parts of it, and the supply is spread over a
// 30 x 30 map (X) by land quality. Land quality comes cell by cell from the
// data file shipped beside the model (cell (i, j) of the map is element
// (i - 1) * NA + j), so it can be drawn as a raster map with the raster
// file trial1_cells.rst, which places the cells. Zone classes the map's
// cells: 1 poor land, 2 suitable, 3 above average yield.
//
// This file has the form of generated model code: the description tables,
// the current values of all variables, the equation step and the save
// functions. Named constants of the source (NA, NT, NR) are folded in, and
// the LOG10 of an input is checked, so that an input out of range stops the
// run with a message instead of filling the results with NaN.
#include "tesk_model.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string>

namespace {

// Computes one time point of the energy model at a time and hands the results to the run engine.
// MS_do_step reads the inputs, evaluates the equations in dependency order on file-wide current
// values and leaves the derivatives of the two states for the integrator. MS_do_save_data then
// copies the current values into the dataset, and MS_do_save_hist_data keeps those that LAST reads
// at the next point. The records describe the same variables to the host, so the index list,
// record table, equation texts, dependencies, step code and save list must be changed together.
constexpr int NA = 30; // land map side
constexpr int NT = 5;  // technologies
constexpr int NR = 4;  // regions

// ---- Variable indices (the compiler's emission order) --------------------
enum {
    // The order carries meaning: first the inputs, then the computed variables without a domain,
    // then from V_Year to the end those of domain "t". An index is also the variable's id and its
    // place in variables[], and the size function runs from V_Year to NVAR, so a new variable has
    // to go into its own group.
    V_Demand_i, V_DemandGrowth, V_CumLearn_i, V_Cost_i, V_LearnRate, V_Reserves_i,
    V_Elasticity, V_NoiseLevel, V_UseLearning, V_StartYear, V_EmFactor, V_TechCost_i,
    V_TechLearn, V_LandQuality, V_MaxShare, V_Threshold, V_RegionWeight, V_SubsidyOn,
    V_FuelPrice, V_CarbonTax, V_PopIndex, V_Investment, V_Subsidy,
    V_LearnExp, V_Shock, V_LandAvg, V_LandMax, V_EndYear, V_SuitableCells,
    V_Year, V_Demand, V_CumLearn, V_Reserves, V_Cost, V_Depletion, V_FossilCost,
    V_EffSubsidy, V_NetCost, V_RenewShare, V_Supply, V_FossilUse, V_Emissions,
    V_CumEmis, V_TempRise, V_SupplyPrev, V_SupplyGrowth, V_TechCost, V_TechAttract,
    V_TechTotal, V_TechShare, V_TechSupply, V_TechCostMax, V_TechCostAvg,
    V_TechSupplyMax, V_RegionSupply, V_TechRegion, V_X, V_Xavg, V_Xmax, V_Zone, V_Mix,
    V_Price, V_Doublings, V_Phase, V_TotalCost, V_CostGap, V_BreakEven, V_LearnGain,
    V_ReserveYears, V_DemandIndex, V_CarbonCost, V_InvestTotal, V_SubsidyCost,
    NVAR
};
// Catches a variable added or dropped by mistake, but not two that changed places.
static_assert(NVAR == 73, "the sample model has 73 variables");

// ---- Current values --------------------------------------------------------
float Demand_i, DemandGrowth, CumLearn_i, Cost_i, LearnRate, Reserves_i, Elasticity,
    NoiseLevel, EmFactor, MaxShare, Threshold;
// Booleans are stored as int like the integers, which is why both are read with MS_set_curval_int.
int UseLearning, StartYear, SubsidyOn;
// Arrays are flat and start at 0, while the equations count from 1: element i sits at index i - 1.
float TechCost_i[NT], TechLearn[NT], LandQuality[NA * NA], RegionWeight[NR];
float FuelPrice, CarbonTax, PopIndex, Investment[NT], Subsidy;
float LearnExp, Shock, LandAvg, LandMax;
int EndYear, SuitableCells, Year;
float Demand, Cost, Depletion, FossilCost, EffSubsidy, NetCost, RenewShare, Supply,
    FossilUse, Emissions, CumEmis, TempRise, SupplyPrev, SupplyGrowth;
float TechCost[NT], TechAttract[NT], TechTotal, TechShare[NT], TechSupply[NT];
float TechCostMax, TechCostAvg, TechSupplyMax, RegionSupply[NR], TechRegion[NT * NR];
// The alignment lets save() take its streaming path for the map, which needs source and target on
// 16-byte boundaries.
alignas(16) float X[NA * NA];
float Xavg, Xmax;
// One byte per cell is enough for the classes 1 to 3, and the record gives this variable the byte
// type to match.
unsigned char Zone[NA * NA];
float Mix[3], Price, Doublings;
int Phase, BreakEven;
float TotalCost, CostGap, LearnGain, ReserveYears, DemandIndex, CarbonCost, InvestTotal,
    SubsidyCost;

// Previous-value copies of the variables referenced with LAST.
float last_Supply, last_CumEmis;

// Model state.
double t;
int initial_flag;

} // namespace

// Diagnostic counter of MS_do_step calls, read by the engine benchmark to
// compare a run with a bare loop of as many calls.
extern "C" MS_API long model_do_step_calls;
// The declaration above only fixes the C name and the export; this line is the definition that
// makes the storage.
long model_do_step_calls = 0;

// ---- State vectors: CumLearn and Reserves, both owned by domain "t" --------
float MS_state_float[2];
// Same order as the state vector: element 0 is the rate of CumLearn, element 1 that of Reserves.
// MS_do_step fills both at its end.
float MS_dstate_float[2];
// First and last state index of domain "t", both included.
int MS_staterange_float[2] = {0, 1};
// There are no double states, but an array needs at least one element.
double MS_state_double[1];
double MS_dstate_double[1];
// The last index lies below the first, which marks the range as empty.
int MS_staterange_double[2] = {0, -1};

namespace {

// References into the state vector, so the equations use the plain names and see at once what the
// integrator has written there. The order must match the derivatives.
float &CumLearn = MS_state_float[0];
float &Reserves = MS_state_float[1];

// ---- Built-in data of the inputs -------------------------------------------
const double t0[] = {0.0};
// The prefix d_ is part of the scheme: the record macros build the names of the data and time
// arrays from the variable's name.
const float d_Demand_i[] = {400.0f};
const float d_DemandGrowth[] = {0.01f};
const float d_CumLearn_i[] = {1000.0f};
const float d_Cost_i[] = {100.0f};
const float d_LearnRate[] = {0.2f};
const float d_Reserves_i[] = {20000.0f};
const float d_Elasticity[] = {0.5f};
const float d_NoiseLevel[] = {0.05f};
// Stored as int, since the element type must agree with the type code in the record; a float here
// would be read with the wrong bit pattern.
const int d_UseLearning[] = {1};
const int d_StartYear[] = {2000};
const float d_EmFactor[] = {0.07f};
// One value per technology. The order of the five is shared by all arrays of size NT.
const float d_TechCost_i[] = {120.0f, 90.0f, 150.0f, 60.0f, 200.0f};
const float d_TechLearn[] = {1.0f, 0.8f, 1.2f, 0.5f, 1.5f};
const float d_MaxShare[] = {0.9f};
const float d_Threshold[] = {0.6f};
const float d_RegionWeight[] = {0.4f, 0.3f, 0.2f, 0.1f};
const int d_SubsidyOn[] = {1};

// Name of the land map's step-data file; made absolute (the folder of the
// model library) when the library is loaded.
std::string land_file = "trial1_land.sdf";

// Each series has a t_ array and a d_ array. The point count is taken from the t_ array alone, so
// the d_ array must be just as long. The times must rise strictly.
const double t_FuelPrice[] = {0.0, 20.0, 50.0, 100.0};
const float d_FuelPrice[] = {50.0f, 60.0f, 90.0f, 140.0f};
const double t_CarbonTax[] = {0.0, 30.0, 60.0, 100.0};
const float d_CarbonTax[] = {0.0f, 20.0f, 60.0f, 100.0f};
const double t_PopIndex[] = {0.0, 50.0, 100.0};
const float d_PopIndex[] = {1.0f, 1.3f, 1.4f};
const double t_Investment[] = {0.0, 50.0, 100.0};
// All five technologies of one time point stand together, one row per point: 3 points times 5
// values. The value of technology 4 at time 50 is element 1 * 5 + 3, which is 40.
const float d_Investment[] = {
    10.0f, 20.0f, 5.0f, 30.0f, 0.0f,   //
    20.0f, 30.0f, 10.0f, 40.0f, 10.0f, //
    20.0f, 30.0f, 20.0f, 40.0f, 30.0f,
};
const double t_Subsidy[] = {0.0, 40.0, 100.0};
const float d_Subsidy[] = {10.0f, 5.0f, 0.0f};


// ---- Dimension lists ---------------------------------------------------------
int dims_NT[] = {NT};
int dims_NR[] = {NR};
int dims_3[] = {3};
int dims_NA_NA[] = {NA, NA};
int dims_cells[] = {NA * NA};
int dims_NT_NR[] = {NT, NR};
// Indices in the equations start at 1 in each dimension.
int lower_1[] = {1};
int lower_1_1[] = {1, 1};
// The index type of each dimension, as a position in types[]; 1 is "integer".
int type_int[] = {1};
int type_int_int[] = {1, 1};

// ---- Equation texts ----------------------------------------------------------
#define EQ(name, ...) const char *eq_##name[] = {__VA_ARGS__}
// These texts describe the model to the host and are not evaluated here. MS_do_step holds the same
// formulas in C++, so a change to one must be made in the other.
EQ(LearnExp, "LearnExp\t= ABS(LOG10(1 - LearnRate) / LOG10(2));");
EQ(Shock, "Shock\t= UNIFORM(-NoiseLevel, NoiseLevel);");
EQ(LandAvg, "LandAvg\t= LAVG(c=1 to NA ** 2, LandQuality[c]);");
EQ(LandMax, "LandMax\t= LMAX(c=1 to NA ** 2, LandQuality[c]);");
EQ(EndYear, "EndYear\t= StartYear + 100;");
// Two neighbouring literals without a comma form one text. A comma between them would make a
// second equation, because the number of equations is the size of the array.
EQ(SuitableCells, "SuitableCells\t= NA ** 2 * LAVG(c=1 to NA ** 2, "
                  "SWITCH(LandQuality[c] > Threshold ? 1 ELSE 0));");
EQ(Year, "Year\t= StartYear + t;");
EQ(Demand, "Demand\t= Demand_i * PopIndex * exp(DemandGrowth * t);");
EQ(CumLearn, "CumLearn\t= INTEG(Supply, CumLearn_i);");
EQ(Reserves, "Reserves\t= INTEG(-FossilUse, Reserves_i);");
EQ(Cost, "Cost\t= SWITCH(UseLearning = 1 ? Cost_i * (CumLearn / CumLearn_i) ** (-LearnExp) "
         "ELSE Cost_i);");
EQ(Depletion, "Depletion\t= 1 - Reserves / Reserves_i;");
EQ(FossilCost, "FossilCost\t= (FuelPrice + CarbonTax) * (1 + Depletion);");
EQ(EffSubsidy, "EffSubsidy\t= SWITCH(SubsidyOn = 1 ? Subsidy ELSE 0);");
EQ(NetCost, "NetCost\t= Cost * (1 + Shock) - EffSubsidy;");
EQ(RenewShare, "RenewShare\t= MaxShare / (1 + exp(Elasticity * (NetCost - FossilCost) / 10));");
EQ(Supply, "Supply\t= Demand * RenewShare;");
EQ(FossilUse, "FossilUse\t= (Demand - Supply) * SWITCH(Reserves > 0 ? Reserves / (Reserves + "
              "0.02 * Reserves_i) ELSE 0);");
EQ(Emissions, "Emissions\t= FossilUse * EmFactor;");
// CumEmis reads its own value of the previous point and starts from 0.
EQ(CumEmis, "CumEmis\t= LAST(CumEmis, 0) + Emissions;");
EQ(TempRise, "TempRise\t= 0.0005 * CumEmis;");
EQ(SupplyPrev, "SupplyPrev\t= LAST(Supply, 0);");
EQ(SupplyGrowth, "SupplyGrowth\t= Supply - SupplyPrev;");
EQ(TechCost, "TechCost[i]\t= TechCost_i[i] * (CumLearn / CumLearn_i) ** (-LearnExp * "
             "TechLearn[i]), i=1 to NT;");
EQ(TechAttract, "TechAttract[i]\t= exp(-TechCost[i] / 50) * (1 + Investment[i] / 100), "
                "i=1 to NT;");
EQ(TechTotal, "TechTotal\t= NT * LAVG(k=1 to NT, TechAttract[k]);");
EQ(TechShare, "TechShare[i]\t= TechAttract[i] / TechTotal, i=1 to NT;");
EQ(TechSupply, "TechSupply[i]\t= Supply * TechShare[i], i=1 to NT;");
EQ(TechCostMax, "TechCostMax\t= LMAX(k=1 to NT, TechCost[k]);");
EQ(TechCostAvg, "TechCostAvg\t= LAVG(k=1 to NT, TechCost[k]);");
EQ(TechSupplyMax, "TechSupplyMax\t= LMAX(k=1 to NT, TechSupply[k]);");
EQ(RegionSupply, "RegionSupply[r]\t= Supply * RegionWeight[r], r=1 to NR;");
EQ(TechRegion, "TechRegion[i,r]\t= TechSupply[i] * RegionWeight[r], i=1 to NT, r=1 to NR;");
EQ(X, "X[i,j]\t= Supply * LandQuality[(i - 1) * NA + j] / (LandAvg * NA ** 2), i=1 to NA, "
      "j=1 to NA;");
EQ(Xavg, "Xavg\t= LAVG(i=1 to NA, LAVG(j=1 to NA, X[i,j]));");
EQ(Xmax, "Xmax\t= LMAX(i=1 to NA, LMAX(j=1 to NA, X[i,j]));");
EQ(Zone, "Zone[i,j]\t= SWITCH(LandQuality[(i - 1) * NA + j] > Threshold ? SWITCH(X[i,j] > Xavg ? 3 "
         "ELSE 2) ELSE 1), i=1 to NA, j=1 to NA;");
// Three separate texts, one for each element, so the record counts three equations.
EQ(Mix, "Mix[1]\t= Supply;", "Mix[2]\t= FossilUse;", "Mix[3]\t= Demand - Supply - FossilUse;");
EQ(Price, "Price\t= RenewShare * NetCost + (1 - RenewShare) * FossilCost;");
EQ(Doublings, "Doublings\t= LOG10(CumLearn / CumLearn_i) / LOG10(2);");
EQ(Phase, "Phase\t= SWITCH(RenewShare > 0.5 ? 2 ELSE SWITCH(RenewShare > 0.1 ? 1 ELSE 0));");
EQ(TotalCost, "TotalCost\t= Supply * NetCost + FossilUse * FossilCost;");
EQ(CostGap, "CostGap\t= FossilCost - NetCost;");
EQ(BreakEven, "BreakEven\t= SWITCH(NetCost < FossilCost ? 1 ELSE 0);");
EQ(LearnGain, "LearnGain\t= Cost_i - Cost;");
EQ(ReserveYears, "ReserveYears\t= SWITCH(FossilUse > 0 ? Reserves / FossilUse ELSE 1000);");
EQ(DemandIndex, "DemandIndex\t= Demand / Demand_i;");
EQ(CarbonCost, "CarbonCost\t= Emissions * CarbonTax;");
EQ(InvestTotal, "InvestTotal\t= NT * LAVG(k=1 to NT, Investment[k]);");
EQ(SubsidyCost, "SubsidyCost\t= EffSubsidy * Supply;");
#undef EQ

// ---- Dependency lists ----------------------------------------------------------
#define DEP(name, ...) int dep_##name[] = {__VA_ARGS__}
// A list names each variable on the right-hand side once, including those read through LAST or
// INTEG. Time, loop indices and folded constants are left out.
DEP(LearnExp, V_LearnRate);
DEP(Shock, V_NoiseLevel);
DEP(LandAvg, V_LandQuality);
DEP(LandMax, V_LandQuality);
DEP(EndYear, V_StartYear);
DEP(SuitableCells, V_LandQuality, V_Threshold);
DEP(Year, V_StartYear);
DEP(Demand, V_Demand_i, V_PopIndex, V_DemandGrowth);
DEP(CumLearn, V_Supply, V_CumLearn_i);
DEP(Reserves, V_FossilUse, V_Reserves_i);
DEP(Cost, V_UseLearning, V_Cost_i, V_CumLearn, V_CumLearn_i, V_LearnExp);
DEP(Depletion, V_Reserves, V_Reserves_i);
DEP(FossilCost, V_FuelPrice, V_CarbonTax, V_Depletion);
DEP(EffSubsidy, V_SubsidyOn, V_Subsidy);
DEP(NetCost, V_Cost, V_Shock, V_EffSubsidy);
DEP(RenewShare, V_MaxShare, V_Elasticity, V_NetCost, V_FossilCost);
DEP(Supply, V_Demand, V_RenewShare);
DEP(FossilUse, V_Demand, V_Supply, V_Reserves, V_Reserves_i);
DEP(Emissions, V_FossilUse, V_EmFactor);
// It lists itself, because its text reads its own previous value.
DEP(CumEmis, V_CumEmis, V_Emissions);
DEP(TempRise, V_CumEmis);
DEP(SupplyPrev, V_Supply);
DEP(SupplyGrowth, V_Supply, V_SupplyPrev);
DEP(TechCost, V_TechCost_i, V_CumLearn, V_CumLearn_i, V_LearnExp, V_TechLearn);
DEP(TechAttract, V_TechCost, V_Investment);
DEP(TechTotal, V_TechAttract);
DEP(TechShare, V_TechAttract, V_TechTotal);
DEP(TechSupply, V_Supply, V_TechShare);
DEP(TechCostMax, V_TechCost);
DEP(TechCostAvg, V_TechCost);
DEP(TechSupplyMax, V_TechSupply);
DEP(RegionSupply, V_Supply, V_RegionWeight);
DEP(TechRegion, V_TechSupply, V_RegionWeight);
DEP(X, V_Supply, V_LandQuality, V_LandAvg);
DEP(Xavg, V_X);
DEP(Xmax, V_X);
DEP(Zone, V_LandQuality, V_Threshold, V_X, V_Xavg);
DEP(Mix, V_Supply, V_FossilUse, V_Demand);
DEP(Price, V_RenewShare, V_NetCost, V_FossilCost);
DEP(Doublings, V_CumLearn, V_CumLearn_i);
DEP(Phase, V_RenewShare);
DEP(TotalCost, V_Supply, V_NetCost, V_FossilUse, V_FossilCost);
DEP(CostGap, V_FossilCost, V_NetCost);
DEP(BreakEven, V_NetCost, V_FossilCost);
DEP(LearnGain, V_Cost_i, V_Cost);
DEP(ReserveYears, V_Reserves, V_FossilUse);
DEP(DemandIndex, V_Demand, V_Demand_i);
DEP(CarbonCost, V_Emissions, V_CarbonTax);
DEP(InvestTotal, V_Investment);
DEP(SubsidyCost, V_EffSubsidy, V_Supply);
#undef DEP

// ---- Variable records ------------------------------------------------------------
// Storage type codes: R real, I integer, B boolean, Y byte.
constexpr int R = 0, I = 1, B = 2, Y = 5;

// The records point at the built-in data through non-const fields; the
// data itself stays constant and nothing writes through them.
constexpr double *builtin_times(const double *times) { return const_cast<double *>(times); }
// The cast only fits the type of the record's field; writing through the result would change
// constant data.
constexpr void *builtin_data(const void *data) { return const_cast<void *>(data); }

// An input: built-in data of ninit points (kind 1) or a data file (kind 2).
#define INPUT(name, type, ndim, dims, lower, dtype, size, used, kind, ninit, times, data, \
              domain)                                                                   \
    TESK_VARIABLE var_##name = {"main." #name, V_##name, 1, type, type, ndim, dims, lower,  \
                                dtype, size, used, &name, kind, ninit, builtin_times(times), \
                                builtin_data(data),                                        \
                                nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0,     \
                                nullptr, domain}
// A single point at time 0 and domain -1: the value holds for the whole run.
#define SCALAR_CONST(name, type) \
    INPUT(name, type, 0, nullptr, nullptr, nullptr, 1, 1, 1, 1, t0, d_##name, -1)
// Like SCALAR_CONST, but with n elements at the single point; real values only.
#define VECTOR_CONST(name, n, dims) \
    INPUT(name, R, 1, dims, lower_1, type_int, n, 1, 1, 1, t0, d_##name, -1)
// Domain 0 makes the value depend on time. The number of points follows from the length of the t_
// array: FuelPrice has 4.
#define SCALAR_SERIES(name)                                                                \
    INPUT(name, R, 0, nullptr, nullptr, nullptr, 1, 1, 1,                                  \
          static_cast<int>(sizeof t_##name / sizeof(double)), t_##name, d_##name, 0)

// A computed variable with its equations, level and dependencies.
#define COMPUTED(name, type, ndim, dims, lower, dtype, size, used, level, domain)             \
    TESK_VARIABLE var_##name = {"main." #name, V_##name, 1, type, type, ndim, dims, lower,      \
                                dtype, size, used, &name, 0, 0, nullptr, nullptr, nullptr,      \
                                nullptr, nullptr, nullptr,                                      \
                                static_cast<int>(sizeof eq_##name / sizeof(char *)),            \
                                const_cast<char **>(eq_##name), level,                          \
                                static_cast<int>(sizeof dep_##name / sizeof(int)), dep_##name, \
                                domain}
// The arguments after the type are the used flag, the level and the domain. The level must lie
// above that of all variables the equation reads, except those reached through LAST or INTEG.
#define SCALAR(name, type, used, level, domain) \
    COMPUTED(name, type, 0, nullptr, nullptr, nullptr, 1, used, level, domain)
// For real vectors of domain "t" only, as the type and the domain are fixed in the macro.
#define VECTOR(name, n, dims, used, level) \
    COMPUTED(name, R, 1, dims, lower_1, type_int, n, used, level, 0)

SCALAR_CONST(Demand_i, R);
SCALAR_CONST(DemandGrowth, R);
SCALAR_CONST(CumLearn_i, R);
SCALAR_CONST(Cost_i, R);
SCALAR_CONST(LearnRate, R);
SCALAR_CONST(Reserves_i, R);
SCALAR_CONST(Elasticity, R);
SCALAR_CONST(NoiseLevel, R);
SCALAR_CONST(UseLearning, B);
SCALAR_CONST(StartYear, I);
SCALAR_CONST(EmFactor, R);
VECTOR_CONST(TechCost_i, NT, dims_NT);
VECTOR_CONST(TechLearn, NT, dims_NT);
// Kind 2 with no built-in points. The bare file name is only a start value, which the locator
// below replaces with the full path when the library is loaded.
INPUT(LandQuality, R, 1, dims_cells, lower_1, type_int, NA * NA, 1, 2, 0, nullptr,
      const_cast<char *>("trial1_land.sdf"), -1);
SCALAR_CONST(MaxShare, R);
SCALAR_CONST(Threshold, R);
VECTOR_CONST(RegionWeight, NR, dims_NR);
SCALAR_CONST(SubsidyOn, B);
SCALAR_SERIES(FuelPrice);
SCALAR_SERIES(CarbonTax);
SCALAR_SERIES(PopIndex);
// Written out with INPUT, since the short forms cover a vector without time or a scalar with time,
// but not a vector with time. The 3 must equal the number of times in t_Investment.
INPUT(Investment, R, 1, dims_NT, lower_1, type_int, NT, 1, 1, 3, t_Investment, d_Investment, 0);
SCALAR_SERIES(Subsidy);

SCALAR(LearnExp, R, 1, 1, -1);
SCALAR(Shock, R, 1, 1, -1);
SCALAR(LandAvg, R, 1, 1, -1);
// The used flag is 0 because no other equation reads the value; it is computed for display alone.
SCALAR(LandMax, R, 0, 1, -1);
SCALAR(EndYear, I, 0, 1, -1);
SCALAR(SuitableCells, I, 0, 1, -1);
SCALAR(Year, I, 0, 1, 0);
SCALAR(Demand, R, 1, 1, 0);
// Level 1 although it reads Supply of level 5: an integral takes its value from the state vector,
// which already holds it when the step begins. Without this break the model would be a loop, since
// Supply depends on Cost and Cost on CumLearn.
SCALAR(CumLearn, R, 1, 1, 0);
SCALAR(Reserves, R, 1, 1, 0);
SCALAR(Cost, R, 1, 2, 0);
SCALAR(Depletion, R, 1, 2, 0);
SCALAR(FossilCost, R, 1, 3, 0);
SCALAR(EffSubsidy, R, 1, 1, 0);
SCALAR(NetCost, R, 1, 3, 0);
SCALAR(RenewShare, R, 1, 4, 0);
// One above RenewShare, the highest level it reads: 4 + 1 = 5.
SCALAR(Supply, R, 1, 5, 0);
SCALAR(FossilUse, R, 1, 6, 0);
SCALAR(Emissions, R, 1, 7, 0);
// The level comes from Emissions alone, 7 + 1 = 8; the reference to its own previous value does
// not raise it.
SCALAR(CumEmis, R, 1, 8, 0);
SCALAR(TempRise, R, 0, 9, 0);
SCALAR(SupplyPrev, R, 1, 6, 0);
SCALAR(SupplyGrowth, R, 0, 7, 0);
VECTOR(TechCost, NT, dims_NT, 1, 2);
VECTOR(TechAttract, NT, dims_NT, 1, 3);
SCALAR(TechTotal, R, 1, 4, 0);
VECTOR(TechShare, NT, dims_NT, 1, 5);
VECTOR(TechSupply, NT, dims_NT, 1, 6);
SCALAR(TechCostMax, R, 0, 3, 0);
SCALAR(TechCostAvg, R, 0, 3, 0);
SCALAR(TechSupplyMax, R, 0, 7, 0);
VECTOR(RegionSupply, NR, dims_NR, 0, 6);
COMPUTED(TechRegion, R, 2, dims_NT_NR, lower_1_1, type_int_int, NT * NR, 0, 7, 0);
COMPUTED(X, R, 2, dims_NA_NA, lower_1_1, type_int_int, NA * NA, 1, 6, 0);
SCALAR(Xavg, R, 1, 7, 0);
SCALAR(Xmax, R, 0, 7, 0);
// Stored as bytes. Its level 8 lies above Xavg, with which each cell is compared.
COMPUTED(Zone, Y, 2, dims_NA_NA, lower_1_1, type_int_int, NA * NA, 0, 8, 0);
VECTOR(Mix, 3, dims_3, 0, 7);
SCALAR(Price, R, 0, 5, 0);
SCALAR(Doublings, R, 0, 2, 0);
SCALAR(Phase, I, 0, 5, 0);
SCALAR(TotalCost, R, 0, 7, 0);
SCALAR(CostGap, R, 0, 4, 0);
SCALAR(BreakEven, B, 0, 4, 0);
SCALAR(LearnGain, R, 0, 3, 0);
SCALAR(ReserveYears, R, 0, 7, 0);
SCALAR(DemandIndex, R, 0, 2, 0);
SCALAR(CarbonCost, R, 0, 8, 0);
// Level 1, since it reads nothing but an input.
SCALAR(InvestTotal, R, 0, 1, 0);
SCALAR(SubsidyCost, R, 0, 6, 0);

#undef INPUT
#undef SCALAR_CONST
#undef VECTOR_CONST
#undef SCALAR_SERIES
#undef COMPUTED
#undef SCALAR
#undef VECTOR

// The land map comes from a step-data file beside the model library; its
// full path is found when the library is loaded.

struct LandFileLocator {
    // Runs as a static constructor while the library is loaded, before the host can ask for the
    // record. It has to stand after land_file and var_LandQuality, both of which it changes.
    LandFileLocator()
    {
        Dl_info info;
        // Asks the dynamic linker which library contains this code, so the data file is looked for
        // beside the model and not in the working directory. If that fails, the bare name stays.
        if (dladdr(reinterpret_cast<void *>(&MS_do_step), &info) && info.dli_fname) {
            std::string lib = info.dli_fname;
            // Everything up to the last slash is kept: /m/trial1.mdl gives /m/trial1_land.sdf. A
            // path without a slash leaves the name relative.
            size_t slash = lib.rfind('/');
            if (slash != std::string::npos)
                land_file = lib.substr(0, slash + 1) + land_file;
        }
        // Set after the string has its final text, because a later change of land_file could move
        // its characters and leave this pointer dangling.
        var_LandQuality.init_data = const_cast<char *>(land_file.c_str());
    }
} land_file_locator;

// The order must repeat the index list exactly, so that variables[V_X] is var_X. The compiler
// checks only that there are no more than NVAR entries, and a missing one would become a null
// pointer at the end.
TESK_VARIABLE *variables[NVAR] = {
    &var_Demand_i, &var_DemandGrowth, &var_CumLearn_i, &var_Cost_i, &var_LearnRate,
    &var_Reserves_i, &var_Elasticity, &var_NoiseLevel, &var_UseLearning, &var_StartYear,
    &var_EmFactor, &var_TechCost_i, &var_TechLearn, &var_LandQuality, &var_MaxShare,
    &var_Threshold, &var_RegionWeight, &var_SubsidyOn, &var_FuelPrice, &var_CarbonTax,
    &var_PopIndex, &var_Investment, &var_Subsidy, &var_LearnExp, &var_Shock, &var_LandAvg,
    &var_LandMax, &var_EndYear, &var_SuitableCells, &var_Year, &var_Demand, &var_CumLearn,
    &var_Reserves, &var_Cost, &var_Depletion, &var_FossilCost, &var_EffSubsidy, &var_NetCost,
    &var_RenewShare, &var_Supply, &var_FossilUse, &var_Emissions, &var_CumEmis, &var_TempRise,
    &var_SupplyPrev, &var_SupplyGrowth, &var_TechCost, &var_TechAttract, &var_TechTotal,
    &var_TechShare, &var_TechSupply, &var_TechCostMax, &var_TechCostAvg, &var_TechSupplyMax,
    &var_RegionSupply, &var_TechRegion, &var_X, &var_Xavg, &var_Xmax, &var_Zone, &var_Mix,
    &var_Price, &var_Doublings, &var_Phase, &var_TotalCost, &var_CostGap, &var_BreakEven,
    &var_LearnGain, &var_ReserveYears, &var_DemandIndex, &var_CarbonCost, &var_InvestTotal,
    &var_SubsidyCost,
};

// Computed variables without a domain and of domain "t", in table order:
// what MS_do_save_data copies (the size functions count them).
const int saved_constant[] = {V_LearnExp, V_Shock, V_LandAvg, V_LandMax, V_EndYear,
                              V_SuitableCells};
// From here to NVAR all variables belong to domain "t", which lets the size function use a plain
// loop.
constexpr int first_saved_t = V_Year;

// ---- Types, domains, modules --------------------------------------------------
TESK_TYPE types[] = {
    {"real", 0, 0, 0, 0, 0.0, 0.0, nullptr},   {"integer", 1, 1, 0, 0, 0.0, 0.0, nullptr},
    {"boolean", 2, 2, 0, 0, 0.0, 0.0, nullptr}, {"void", 3, 3, 0, 0, 0.0, 0.0, nullptr},
    {"double", 4, 4, 0, 0, 0.0, 0.0, nullptr}, {"byte", 5, 5, 0, 0, 0.0, 0.0, nullptr},
};
// Time runs from 0 to 100 with a sample and a step of 1, which gives 101 saved points.
TESK_DOMAIN domains[] = {{"t", 4, 1, 0.0, 100.0, 1.0, 1.0, 0.001, 1}};
TESK_MODCLASS modclasses[] = {{"global"}, {"MAIN"}};
// Instance "main" is of class 1, MAIN, and its parent is instance 0, the global one.
TESK_MODINST modinsts[] = {{"global", 0, 0}, {"main", 1, 0}};

constexpr int NTYPE = sizeof types / sizeof types[0];
constexpr int NDOMAIN = sizeof domains / sizeof domains[0];
constexpr int NMODCLASS = sizeof modclasses / sizeof modclasses[0];
constexpr int NMODINST = sizeof modinsts / sizeof modinsts[0];

int element_size(int type) { return MS_ELEMENT_SIZE(type); }

// Bytes of one time point: the map X has 900 floats, so 3600.
int value_bytes(const TESK_VARIABLE *v) { return v->size * element_size(v->type); }

// Copies the current value of a computed variable into slot `slot` of its
// series in the current dataset and counts it. The size is known here, so
// a scalar is one move; large values (the land map) are written around the
// cache, since a run's results are not read again while it goes on, which
// halves the memory traffic of saving them.
template <typename T> inline void save(TESK_VARIABLE &v, const T &value, int ds, int slot)
{
    // T is deduced as the whole array type for an array, so this is the size of all elements and
    // not of a pointer.
    constexpr size_t bytes = sizeof(T);
    // Slots follow each other without gaps, so slot 3 of a scalar float starts at byte 12. The
    // series must already have room for this slot.
    char *dst = static_cast<char *>(v.data[ds]) + static_cast<size_t>(slot) * bytes;
#ifdef __SSE2__
    // Of the variables saved below only X passes this test: 3600 bytes, a multiple of 16. Zone
    // with 900 bytes and the small arrays are copied with memcpy.
    if constexpr (bytes >= 1024 && bytes % 16 == 0) {
        // The aligned load and the streaming store both fault on other addresses, so both ends are
        // checked at run time. As the size is a multiple of 16, an aligned first slot means that
        // all slots are aligned.
        if (reinterpret_cast<uintptr_t>(dst) % 16 == 0 &&
            reinterpret_cast<uintptr_t>(&value) % 16 == 0) {
            auto *d = reinterpret_cast<__m128i *>(dst);
            auto *src = reinterpret_cast<const __m128i *>(&value);
            // 16 bytes at a time, 225 rounds for X; nothing is left over.
            for (size_t k = 0; k < bytes / 16; ++k)
                _mm_stream_si128(d + k, _mm_load_si128(src + k));
            v.ntime[ds]++;
            return;
        }
    }
#endif
    std::memcpy(dst, &value, bytes);
    // The count goes up by one per call and is not derived from the slot, so slots have to be
    // saved once each and in order for the two to agree.
    v.ntime[ds]++;
}

} // namespace

// ---- Counts and accessors ------------------------------------------------------
int MDL_get_version(void) { return MDL_INTERFACE_VERSION; }
int MS_get_nvar(void) { return NVAR; }
int MS_get_ntype(void) { return NTYPE; }
int MS_get_ndomain(void) { return NDOMAIN; }
int MS_get_ntimedomain(void) { return 1; }
int MS_get_nmodclass(void) { return NMODCLASS; }
int MS_get_nmodinst(void) { return NMODINST; }
// Must agree with the length of the state vector and with its range.
int MS_get_nstate_float(void) { return 2; }
int MS_get_nstate_double(void) { return 0; }
const char *MU_get_rte_filename(void) { return nullptr; }

// An index outside the table gives null instead of a read beyond the array.
TESK_VARIABLE *MS_var(int v) { return v >= 0 && v < NVAR ? variables[v] : nullptr; }
TESK_TYPE *MS_type(int k) { return k >= 0 && k < NTYPE ? &types[k] : nullptr; }
TESK_DOMAIN *MS_domain(int d) { return d >= 0 && d < NDOMAIN ? &domains[d] : nullptr; }
TESK_MODCLASS *MS_modclass(int c) { return c >= 0 && c < NMODCLASS ? &modclasses[c] : nullptr; }
TESK_MODINST *MS_modinst(int m) { return m >= 0 && m < NMODINST ? &modinsts[m] : nullptr; }

// ---- The equation step -----------------------------------------------------------
void MS_do_step(int initial, const int *, const double *times)
{
    // There is one domain, so only the first time is read.
    t = times[0];
    initial_flag = initial;
    ++model_do_step_calls;

    // Constant inputs are read in the first step of a run and then keep their values, so a change
    // made during a run has no effect until the next one.
    if (initial) {
        MS_set_curval_float(&var_Demand_i, 0.0);
        MS_set_curval_float(&var_DemandGrowth, 0.0);
        MS_set_curval_float(&var_CumLearn_i, 0.0);
        MS_set_curval_float(&var_Cost_i, 0.0);
        MS_set_curval_float(&var_LearnRate, 0.0);
        MS_set_curval_float(&var_Reserves_i, 0.0);
        MS_set_curval_float(&var_Elasticity, 0.0);
        MS_set_curval_float(&var_NoiseLevel, 0.0);
        // The int variant matches the storage of booleans and integers.
        MS_set_curval_int(&var_UseLearning, 0.0);
        MS_set_curval_int(&var_StartYear, 0.0);
        MS_set_curval_float(&var_EmFactor, 0.0);
        MS_set_curval_float(&var_TechCost_i, 0.0);
        MS_set_curval_float(&var_TechLearn, 0.0);
        MS_set_curval_float(&var_LandQuality, 0.0);
        MS_set_curval_float(&var_MaxShare, 0.0);
        MS_set_curval_float(&var_Threshold, 0.0);
        MS_set_curval_float(&var_RegionWeight, 0.0);
        MS_set_curval_int(&var_SubsidyOn, 0.0);
    }
    // Time-dependent inputs are read anew in every call, also in the first, because the integrator
    // may ask for times between the saved points.
    MS_set_curval_float(&var_FuelPrice, t);
    MS_set_curval_float(&var_CarbonTax, t);
    MS_set_curval_float(&var_PopIndex, t);
    MS_set_curval_float(&var_Investment, t);
    MS_set_curval_float(&var_Subsidy, t);

    // Values that hold for the whole run. They need the inputs read above, and the equations below
    // need them and the two states.
    if (initial) {
        // Turns the learning rate into an exponent: with 0.2, log10(0.8) / log10(2) is about
        // -0.322, so the result is 0.322 and a doubling multiplies the cost by 2 ** -0.322 = 0.8.
        // The range check comes before the logarithm, so a rate of 1 ends in a message.
        LearnExp = static_cast<float>(std::fabs(
            std::log10(MS_check_float_range(1.0 - LearnRate, 3, 1e-6, "1 - LearnRate", "LOG10")) /
            std::log10(2.0)));
        // Drawn in the first step only, so one shock applies to the entire run. Drawing it in each
        // call would give the integrator a different model at each evaluation.
        Shock = static_cast<float>(uniform(-NoiseLevel, NoiseLevel));
        double sum = 0.0, max = 0.0, suitable = 0.0;
        for (int c = 1; c <= NA * NA; ++c) {
            double e = LandQuality[c - 1];
            sum += e;
            // The first cell always sets the maximum, so the start value 0 cannot win over data
            // that are all negative.
            max = (c == 1 || e > max) ? e : max;
            // A cell exactly at the threshold does not count, in line with the classes in Zone.
            suitable += e > Threshold ? 1.0 : 0.0;
        }
        LandAvg = static_cast<float>(sum / (NA * NA));
        LandMax = static_cast<float>(max);
        EndYear = StartYear + 100;
        // The count times the mean of 0/1 values is a whole number only up
        // to rounding (900 * (115 / 900.0) is just below 115), so it is
        // rounded, not truncated, into the integer.
        SuitableCells = static_cast<int>(std::lround(std::pow(NA, 2) * (suitable / (NA * NA))));
        // The states get their start values before any equation reads them. In later calls they
        // are left alone, since the integrator advances them.
        CumLearn = CumLearn_i;
        Reserves = Reserves_i;
    }

    // The fraction is cut off: time 12.5 gives the year 2012.
    Year = static_cast<int>(StartYear + t);
    // With the built-in data this is 400 at time 0 and 400 * 1.4 * exp(1), about 1522, at time
    // 100.
    Demand = static_cast<float>(Demand_i * PopIndex * std::exp(DemandGrowth * t));
    EffSubsidy = SubsidyOn == 1 ? Subsidy : 0.0f;
    // With learning on, twice the initial cumulative production brings a cost of 100 down to 80.
    // With learning off the cost stays at Cost_i.
    Cost = UseLearning == 1
               ? static_cast<float>(Cost_i * std::pow(CumLearn / CumLearn_i, -LearnExp))
               : Cost_i;
    // 0 while the reserves are full, and towards 1 as they run out, which at the end doubles the
    // fossil cost below.
    Depletion = 1.0f - Reserves / Reserves_i;
    FossilCost = (FuelPrice + CarbonTax) * (1.0f + Depletion);
    NetCost = Cost * (1.0f + Shock) - EffSubsidy;
    // A falling S-curve in the cost gap. Equal costs give half of MaxShare, 0.45. At time 0
    // without a shock the gap is 90 - 50 = 40, so the share is 0.9 / (1 + exp(2)), about 0.107.
    RenewShare = static_cast<float>(
        MaxShare / (1.0 + std::exp(Elasticity * (NetCost - FossilCost) / 10.0)));
    Supply = Demand * RenewShare;
    // Fossil fuel covers the rest of demand, damped as reserves shrink: full reserves give 20000 /
    // 20400, about 0.98, and 400 left give one half. This slows the drain near the end, and the
    // test for zero stops it.
    FossilUse = (Demand - Supply) *
                (Reserves > 0.0f ? Reserves / (Reserves + 0.02f * Reserves_i) : 0.0f);
    Emissions = FossilUse * EmFactor;
    // The first step must not look at last_CumEmis, which may still hold the end of an earlier
    // run. Later calls add to the value of the last saved point, so repeated evaluations between
    // two points do not add up.
    CumEmis = (initial ? 0.0f : last_CumEmis) + Emissions;
    TempRise = 0.0005f * CumEmis;
    // The same rule for LAST: 0 in the first step, then the supply of the previous saved point.
    SupplyPrev = initial ? 0.0f : last_Supply;
    SupplyGrowth = Supply - SupplyPrev;

    // TechLearn scales the exponent for each technology. After one doubling the fourth, with 0.5,
    // goes from 60 to 60 * 0.8 ** 0.5, about 53.7.
    for (int i = 1; i <= NT; ++i)
        TechCost[i - 1] = static_cast<float>(
            TechCost_i[i - 1] * std::pow(CumLearn / CumLearn_i, -LearnExp * TechLearn[i - 1]));
    // Cheap technologies attract more, and investment adds a percentage: cost 60 with investment
    // 30 gives exp(-1.2) * 1.3, about 0.39.
    for (int i = 1; i <= NT; ++i)
        TechAttract[i - 1] = static_cast<float>(std::exp(-TechCost[i - 1] / 50.0) *
                                                (1.0 + Investment[i - 1] / 100.0));
    {
        // Summed in double and only then narrowed. Dividing and multiplying by NT follows the
        // equation text, where the total is written as a count times a mean.
        double s = 0.0;
        for (int k = 1; k <= NT; ++k)
            s += TechAttract[k - 1];
        TechTotal = static_cast<float>(NT * (s / NT));
    }
    // Needs the finished total, so it cannot be joined with the loop that computes the
    // attractions. The shares add up to 1.
    for (int i = 1; i <= NT; ++i)
        TechShare[i - 1] = TechAttract[i - 1] / TechTotal;
    for (int i = 1; i <= NT; ++i)
        TechSupply[i - 1] = Supply * TechShare[i - 1];
    {
        // One loop gathers three results. The test for k == 1 starts each maximum from the first
        // element.
        double mx = 0.0, s = 0.0, ms = 0.0;
        for (int k = 1; k <= NT; ++k) {
            mx = (k == 1 || TechCost[k - 1] > mx) ? TechCost[k - 1] : mx;
            s += TechCost[k - 1];
            ms = (k == 1 || TechSupply[k - 1] > ms) ? TechSupply[k - 1] : ms;
        }
        TechCostMax = static_cast<float>(mx);
        TechCostAvg = static_cast<float>(s / NT);
        TechSupplyMax = static_cast<float>(ms);
    }
    for (int r = 1; r <= NR; ++r)
        RegionSupply[r - 1] = Supply * RegionWeight[r - 1];
    // The last index runs fastest: technology 2 in region 3 goes to element 1 * 4 + 2 = 6.
    for (int i = 1; i <= NT; ++i)
        for (int r = 1; r <= NR; ++r)
            TechRegion[(i - 1) * NR + (r - 1)] = TechSupply[i - 1] * RegionWeight[r - 1];

    {
        // LandAvg * 900 is the sum of all land qualities, so the cells of X add up to Supply. The
        // factor is the same for all cells and is computed once.
        double scale = Supply / (LandAvg * std::pow(NA, 2));
        for (int i = 1; i <= NA; ++i)
            for (int j = 1; j <= NA; ++j)
                X[(i - 1) * NA + (j - 1)] =
                    static_cast<float>(scale * LandQuality[(i - 1) * NA + j - 1]);
        // Mean and maximum are taken per row and then over the rows, as the nested equation texts
        // say. All rows have 30 cells, so the mean of the row means is the mean of the map.
        double s = 0.0, mx = 0.0;
        for (int i = 1; i <= NA; ++i) {
            double si = 0.0, mi = 0.0;
            for (int j = 1; j <= NA; ++j) {
                double e = X[(i - 1) * NA + (j - 1)];
                si += e;
                mi = (j == 1 || e > mi) ? e : mi;
            }
            s += si / NA;
            mx = (i == 1 || mi > mx) ? mi : mx;
        }
        Xavg = static_cast<float>(s / NA);
        Xmax = static_cast<float>(mx);
        // A second pass over the map, because each cell is compared with Xavg, which is known only
        // after the first.
        for (int i = 1; i <= NA; ++i)
            for (int j = 1; j <= NA; ++j) {
                int k = (i - 1) * NA + (j - 1);
                Zone[k] = LandQuality[k] > Threshold ? (X[k] > Xavg ? 3 : 2) : 1;
            }
    }

    Mix[0] = Supply;
    Mix[1] = FossilUse;
    // Demand that neither source covers, caused by the damping of fossil use. At time 0 without a
    // shock it is about 400 - 42.9 - 350.1 = 7.
    Mix[2] = Demand - Supply - FossilUse;
    // Mean of the two costs weighted by the renewable share: about 0.107 * 90 + 0.893 * 50 = 54.3
    // at the start without a shock.
    Price = RenewShare * NetCost + (1.0f - RenewShare) * FossilCost;
    // Four times the initial cumulative production gives 2.
    Doublings = static_cast<float>(std::log10(CumLearn / CumLearn_i) / std::log10(2.0));
    // The limits are exclusive: a share of exactly 0.5 is still phase 1.
    Phase = RenewShare > 0.5f ? 2 : (RenewShare > 0.1f ? 1 : 0);
    TotalCost = Supply * NetCost + FossilUse * FossilCost;
    CostGap = FossilCost - NetCost;
    BreakEven = NetCost < FossilCost ? 1 : 0;
    LearnGain = Cost_i - Cost;
    // The fixed 1000 avoids a division by zero once no fossil fuel is burnt. At the start 20000 /
    // 350 is about 57 years.
    ReserveYears = FossilUse > 0.0f ? Reserves / FossilUse : 1000.0f;
    DemandIndex = Demand / Demand_i;
    CarbonCost = Emissions * CarbonTax;
    {
        double s = 0.0;
        for (int k = 1; k <= NT; ++k)
            s += Investment[k - 1];
        // At time 0 the built-in investments add up to 65.
        InvestTotal = static_cast<float>(NT * (s / NT));
    }
    SubsidyCost = EffSubsidy * Supply;

    // The derivatives come last because they need the finished flows. Reserves shrink by what is
    // burnt, hence the minus sign. The indices must match the references CumLearn and Reserves.
    MS_dstate_float[0] = Supply;
    MS_dstate_float[1] = -FossilUse;
}

// ---- Save functions ----------------------------------------------------------------
void MS_do_save_data(int domain, int slot)
{
    // Results go into the dataset selected at the time of the call.
    int ds = MS_get_dataset();
    // Values without a domain have one point, so only slot 0 is accepted and other slots store
    // nothing.
    if (domain == -1 && slot == 0) {
        save(var_LearnExp, LearnExp, ds, 0);
        save(var_Shock, Shock, ds, 0);
        save(var_LandAvg, LandAvg, ds, 0);
        save(var_LandMax, LandMax, ds, 0);
        save(var_EndYear, EndYear, ds, 0);
        save(var_SuitableCells, SuitableCells, ds, 0);
    } else if (domain == 0) {
        // This list must hold exactly the variables from V_Year to the end of the table, since
        // MS_get_save_var_size counts those. One left out would keep an empty series although room
        // was counted for it.
        save(var_Year, Year, ds, slot);
        save(var_Demand, Demand, ds, slot);
        save(var_CumLearn, CumLearn, ds, slot);
        save(var_Reserves, Reserves, ds, slot);
        save(var_Cost, Cost, ds, slot);
        save(var_Depletion, Depletion, ds, slot);
        save(var_FossilCost, FossilCost, ds, slot);
        save(var_EffSubsidy, EffSubsidy, ds, slot);
        save(var_NetCost, NetCost, ds, slot);
        save(var_RenewShare, RenewShare, ds, slot);
        save(var_Supply, Supply, ds, slot);
        save(var_FossilUse, FossilUse, ds, slot);
        save(var_Emissions, Emissions, ds, slot);
        save(var_CumEmis, CumEmis, ds, slot);
        save(var_TempRise, TempRise, ds, slot);
        save(var_SupplyPrev, SupplyPrev, ds, slot);
        save(var_SupplyGrowth, SupplyGrowth, ds, slot);
        save(var_TechCost, TechCost, ds, slot);
        save(var_TechAttract, TechAttract, ds, slot);
        save(var_TechTotal, TechTotal, ds, slot);
        save(var_TechShare, TechShare, ds, slot);
        save(var_TechSupply, TechSupply, ds, slot);
        save(var_TechCostMax, TechCostMax, ds, slot);
        save(var_TechCostAvg, TechCostAvg, ds, slot);
        save(var_TechSupplyMax, TechSupplyMax, ds, slot);
        save(var_RegionSupply, RegionSupply, ds, slot);
        save(var_TechRegion, TechRegion, ds, slot);
        // The one large value that can be streamed past the cache; the fence at the end of the
        // function belongs to it.
        save(var_X, X, ds, slot);
        save(var_Xavg, Xavg, ds, slot);
        save(var_Xmax, Xmax, ds, slot);
        save(var_Zone, Zone, ds, slot);
        save(var_Mix, Mix, ds, slot);
        save(var_Price, Price, ds, slot);
        save(var_Doublings, Doublings, ds, slot);
        save(var_Phase, Phase, ds, slot);
        save(var_TotalCost, TotalCost, ds, slot);
        save(var_CostGap, CostGap, ds, slot);
        save(var_BreakEven, BreakEven, ds, slot);
        save(var_LearnGain, LearnGain, ds, slot);
        save(var_ReserveYears, ReserveYears, ds, slot);
        save(var_DemandIndex, DemandIndex, ds, slot);
        save(var_CarbonCost, CarbonCost, ds, slot);
        save(var_InvestTotal, InvestTotal, ds, slot);
        save(var_SubsidyCost, SubsidyCost, ds, slot);
    }
#ifdef __SSE2__
    _mm_sfence(); // the streamed stores are visible before anyone reads them
#endif
}

// Has to be called once per saved point, after its MS_do_step and before the step of the next
// point. Called too early, LAST would return values two points old; skipped, it would keep
// returning the same ones.
void MS_do_save_hist_data(int domain, int)
{
    if (domain != 0)
        return;
    last_Supply = Supply;
    last_CumEmis = CumEmis;
}

// Bytes that MS_do_save_data writes for nsample points of a domain. It must stay in step with the
// save list there.
int MS_get_save_var_size(int domain, int nsample)
{
    int bytes = 0;
    // One point only, so nsample plays no part.
    if (domain == -1) {
        for (int v : saved_constant)
            bytes += value_bytes(variables[v]);
        return bytes;
    }
    // No other domain exists, so nothing is saved for it.
    if (domain != 0)
        return 0;
    // With 4-byte numbers and 1-byte cells in Zone, one point takes 982 * 4 + 900 = 4828 bytes, so
    // 101 points need 487628.
    for (int v = first_saved_t; v < NVAR; ++v)
        bytes += value_bytes(variables[v]);
    return bytes * nsample;
}

// The previous values that LAST needs live in two variables of this model, so no history space is
// asked of the engine.
int MS_get_save_var_hist_size(int, int) { return 0; }

int MS_get_total_save_var_hist_size(const int *) { return 0; }

void MS_write_output(void) {}
