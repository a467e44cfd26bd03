// The model description reader and the FMU unpacker: what a description
// yields, where and why a faulty one is refused, and zip files whose
// entries would land outside the cache folder.
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fmu_unpack.h"
#include "model_description.h"

namespace {

// Tests the description reader on XML texts held in the source, and the unpacker on small archives
// written with libzip. read_ok and refusal wrap the reader: one expects the text to be accepted
// and returns the description, the other expects a refusal and returns the message. The unpacker
// tests use real files below the folder named by XDG_CACHE_HOME, which must be set, because the
// result of getenv goes straight into a std::string. Archives are written to its zips folder, and
// unpacked FMUs are looked for below the folder that cache() names.
fmu::Description read_ok(const std::string &xml) {
  fmu::Description d;
  std::string error;
  // An EXPECT, since the ASSERT macros return without a value and so do not compile in a function
  // that returns one. A failure is recorded and the caller goes on.
  EXPECT_TRUE(fmu::read_model_description(xml.data(), xml.size(), &d, &error)) << error;
  return d;
}

// If the text is accepted after all, the expectation fails here and the caller still gets whatever
// the error string holds.
std::string refusal(const std::string &xml) {
  fmu::Description d;
  std::string error;
  EXPECT_FALSE(fmu::read_model_description(xml.data(), xml.size(), &d, &error));
  return error;
}

const char *const kFmi2 = R"xml(<?xml version="1.0"?>
<fmiModelDescription fmiVersion="2.0" modelName="m" guid="{1}" numberOfEventIndicators="2">
  <CoSimulation modelIdentifier="m" canHandleVariableCommunicationStepSize="true"/>
  <ModelExchange modelIdentifier="m_me"/>
  <TypeDefinitions><SimpleType name="Len"><Real unit="m"/></SimpleType></TypeDefinitions>
  <DefaultExperiment startTime="1" stopTime="5" tolerance="1e-6" stepSize="0.5"/>
  <ModelVariables>
    <ScalarVariable name="h" valueReference="7" causality="output"><Real declaredType="Len"/></ScalarVariable>
    <ScalarVariable name="der(h)" valueReference="8"><Real derivative="1"/></ScalarVariable>
    <ScalarVariable name="n" valueReference="1" causality="parameter" variability="fixed"><Integer start="4"/></ScalarVariable>
    <ScalarVariable name="on" valueReference="2" causality="input"><Boolean start="true"/></ScalarVariable>
  </ModelVariables>
  <ModelStructure><Derivatives><Unknown index="2"/></Derivatives></ModelStructure>
</fmiModelDescription>)xml";

TEST(ModelDescription, ReadsAnFmi2Description) {
  fmu::Description d = read_ok(kFmi2);
  EXPECT_EQ(d.version, 2);
  // The guid of FMI 2.0 lands in the field named after the instantiation token of FMI 3.0.
  EXPECT_EQ(d.token, "{1}");
  EXPECT_EQ(d.co_simulation.model_identifier, "m");
  EXPECT_EQ(d.model_exchange.model_identifier, "m_me");
  EXPECT_TRUE(d.has_start && d.has_stop && d.has_tolerance && d.has_step);
  EXPECT_DOUBLE_EQ(d.stop, 5);
  // Must be an ASSERT: the lines below index the vector and would read past its end if variables
  // were missing.
  ASSERT_EQ(d.variables.size(), 4u);
  EXPECT_EQ(d.variables[0].unit, "m");  // from its declared type
  EXPECT_EQ(d.variables[0].line, 8);
  EXPECT_EQ(d.variables[2].type, fmu::ValueType::Int32);
  // Start values are held as doubles whatever the variable's type, so the Integer 4 becomes 4.0
  // and the Boolean "true" further down becomes 1.
  EXPECT_EQ(d.variables[2].start, std::vector<double>{4});
  // The description gives this Boolean input no variability, so this is the reader's default for
  // it.
  EXPECT_EQ(d.variables[3].variability, fmu::Variability::Discrete);
  EXPECT_EQ(d.variables[3].start, std::vector<double>{1});
  // Positions in d.variables count from 0, one less than in the file: Unknown index 2 gives
  // derivative 1, and its derivative="1" gives state 0.
  EXPECT_EQ(d.states, std::vector<int>{0});
  EXPECT_EQ(d.derivatives, std::vector<int>{1});
  EXPECT_EQ(d.event_indicators, 2);
}

// FMI 3.0 links variables by value reference, not by position. ContinuousStateDerivative 5 is
// der(y), whose derivative="4" leads to y, at position 1. The UInt8 variable has the same value
// reference as x and must still be read as a variable of its own.
TEST(ModelDescription, ReadsAnFmi3DescriptionWithArrays) {
  fmu::Description d = read_ok(R"xml(<fmiModelDescription fmiVersion="3.0" modelName="m" instantiationToken="t">
  <ModelExchange modelIdentifier="m"/>
  <ModelVariables>
    <Float64 name="x" valueReference="3" causality="output" start="1 2 3 4 5 6"><Dimension start="2"/><Dimension start="3"/></Float64>
    <Float64 name="y" valueReference="4" start="2"/>
    <Float64 name="der(y)" valueReference="5" derivative="4"/>
    <UInt8 name="b" valueReference="3" causality="parameter" variability="fixed" start="7"/>
  </ModelVariables>
  <ModelStructure><ContinuousStateDerivative valueReference="5"/><EventIndicator valueReference="4"/></ModelStructure>
</fmiModelDescription>)xml");
  EXPECT_EQ(d.version, 3);
  ASSERT_EQ(d.variables.size(), 4u);
  EXPECT_EQ(d.variables[0].dims, (std::vector<int>{2, 3}));
  // Dimensions 2 and 3 make 6 elements, and the start list gives one value for each.
  EXPECT_EQ(d.variables[0].start.size(), 6u);
  EXPECT_EQ(d.variables[3].type, fmu::ValueType::UInt8);
  EXPECT_EQ(d.states, std::vector<int>{1});
  // Counted from the EventIndicator elements here; the FMI 2.0 text gives the number as an
  // attribute.
  EXPECT_EQ(d.event_indicators, 1);
}

// Each faulty description is refused naming its line and the fault.
TEST(ModelDescription, RefusesFaultsWithTheirLine) {
  struct Case {
    const char *xml, *expected;
  } cases[] = {
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\">\n<CoSimulation modelIdentifier=\"m\">\n</fmi",
       "modelDescription.xml:3:"},
      {"<fmiModelDescription fmiVersion=\"1.0\" guid=\"g\"/>", "modelDescription.xml:1: FMI version \"1.0\" is not supported"},
      {"<fmiModelDescription fmiVersion=\"2.0\"/>", "modelDescription.xml:1: guid is missing"},
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\"><ModelVariables/></fmiModelDescription>",
       "neither co-simulation nor model exchange"},
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\">\n<CoSimulation modelIdentifier=\"../x\"/>\n"
       "<ModelVariables/></fmiModelDescription>",
       "modelDescription.xml:2: modelIdentifier \"../x\" is not a file name"},
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\"><CoSimulation modelIdentifier=\"m\"/>\n<ModelVariables>\n"
       "<ScalarVariable name=\"a\"><Real/></ScalarVariable></ModelVariables></fmiModelDescription>",
       "modelDescription.xml:3: valueReference is missing"},
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\"><CoSimulation modelIdentifier=\"m\"/><ModelVariables>\n"
       "<ScalarVariable name=\"a\" valueReference=\"0\"><Real start=\"1,5\"/></ScalarVariable></ModelVariables>"
       "</fmiModelDescription>",
       "modelDescription.xml:2: start value of a is not a Float64: \"1,5\""},
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\"><CoSimulation modelIdentifier=\"m\"/><ModelVariables>\n"
       "<ScalarVariable name=\"a\" valueReference=\"0\"><Real/></ScalarVariable>\n"
       "<ScalarVariable name=\"a\" valueReference=\"1\"><Real/></ScalarVariable></ModelVariables></fmiModelDescription>",
       "modelDescription.xml:3: variable name \"a\" is used twice"},
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\"><CoSimulation modelIdentifier=\"m\"/><ModelVariables>\n"
       "<ScalarVariable name=\"a\" valueReference=\"0\" causality=\"sideways\"><Real/></ScalarVariable>"
       "</ModelVariables></fmiModelDescription>",
       "modelDescription.xml:2: unknown causality \"sideways\""},
      {"<fmiModelDescription fmiVersion=\"2.0\" guid=\"g\"><CoSimulation modelIdentifier=\"m\"/><ModelVariables>\n"
       "<ScalarVariable name=\"a\" valueReference=\"0\"><Real/></ScalarVariable></ModelVariables>\n"
       "<ModelStructure><Derivatives><Unknown index=\"1\"/></Derivatives></ModelStructure></fmiModelDescription>",
       "modelDescription.xml:3: derivative a names no state"},
      {"<fmiModelDescription fmiVersion=\"3.0\" instantiationToken=\"t\"><CoSimulation modelIdentifier=\"m\"/>"
       "<ModelVariables>\n<Float64 name=\"a\" valueReference=\"0\" start=\"1 2\"><Dimension start=\"3\"/></Float64>"
       "</ModelVariables></fmiModelDescription>",
       "modelDescription.xml:2: start of a has 2 values for 3 elements"},
      {"<fmiModelDescription fmiVersion=\"3.0\" instantiationToken=\"t\"><CoSimulation modelIdentifier=\"m\"/>"
       "<ModelVariables>\n<Float64 name=\"a\" valueReference=\"0\"><Dimension valueReference=\"9\"/></Float64>"
       "</ModelVariables></fmiModelDescription>",
       "modelDescription.xml:2: array a takes its size from a structural parameter"},
      {"<!DOCTYPE fmiModelDescription [<!ENTITY e \"x\">]>\n<fmiModelDescription fmiVersion=\"2.0\" guid=\"&e;\"/>",
       "modelDescription.xml:1: a document type declaration is not allowed"},
  };
  for (const Case &c : cases) {
    std::string error = refusal(c.xml);
    // Prints the description along with the message, as the loop goes on after a failure and the
    // cases have no names.
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.xml << "\n  gave: " << error;
  }
}

// Two dots count only as a whole path component, so "resources/a..b" passes while "a/.." fails. A
// backslash separates components too, and an empty name is refused.
TEST(FmuUnpack, SafeEntryNames) {
  struct Case {
    const char *name;
    bool safe;
  } cases[] = {{"modelDescription.xml", true}, {"binaries/linux64/m.so", true}, {"resources/a..b", true},
               {"/etc/passwd", false},         {"../x", false},                 {"a/../../x", false},
               {"a/..", false},                {"a\\..\\x", false},             {"", false}};
  for (const Case &c : cases) EXPECT_EQ(fmu::safe_entry_name(c.name), c.safe) << c.name;
}

// A zip file made with the given entries.
std::string make_zip(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries) {
  int err = 0;
  // ZIP_TRUNCATE drops an archive already at this path, so a test can reuse one file name in a
  // loop.
  zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const auto &e : entries) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
    // the entries must live until then.
    zip_source_t *src = zip_source_buffer(z, e.second.data(), e.second.size(), 0);
    EXPECT_GE(zip_file_add(z, e.first.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << e.first;
  }
  // The archive is written to disk here; before this call there is nothing complete to unpack.
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

std::string cache() { return std::string(getenv("XDG_CACHE_HOME")) + "/tesk/fmu"; }

TEST(FmuUnpack, RefusesEntriesOutsideTheFolderAndWritesNothing) {
  std::string dir = std::string(getenv("XDG_CACHE_HOME")) + "/zips";
  // The results are ignored because the folders may exist from an earlier test. The parent comes
  // first, as mkdir makes one level at a time.
  mkdir(getenv("XDG_CACHE_HOME"), 0700);
  mkdir(dir.c_str(), 0700);
  // One name climbs out at once, one only after entering a folder, and one is absolute.
  for (const char *evil : {"../escaped.txt", "resources/../../escaped.txt", "/tmp/escaped.txt"}) {
    // The harmless entry comes first, so the refusal must also hold when an archive starts with an
    // acceptable entry.
    std::string zip = make_zip(dir + "/evil.fmu", {{"modelDescription.xml", "<x/>"}, {evil, "boo"}});
    std::string folder, error;
    EXPECT_FALSE(fmu::unpack_fmu(zip, &folder, &error)) << evil;
    EXPECT_NE(error.find("would be unpacked outside the FMU's folder"), std::string::npos) << error;
    struct stat st;
    // Also holds if the folder name was left empty, since stat fails on an empty path.
    EXPECT_NE(stat(folder.c_str(), &st), 0) << "a refused FMU left its folder";
  }
  struct stat st;
  EXPECT_NE(stat((cache() + "/../escaped.txt").c_str(), &st), 0);
}

TEST(FmuUnpack, UnpacksOnceIntoAFolderNamedByTheHash) {
  std::string dir = std::string(getenv("XDG_CACHE_HOME")) + "/zips";
  mkdir(getenv("XDG_CACHE_HOME"), 0700);
  mkdir(dir.c_str(), 0700);
  std::string zip = make_zip(dir + "/good.fmu", {{"modelDescription.xml", "<x/>"}, {"resources/a/b.txt", "B"}});
  std::string folder, error;
  ASSERT_TRUE(fmu::unpack_fmu(zip, &folder, &error)) << error;
  // rfind with position 0 tests only the beginning, so this checks that the folder lies below the
  // cache.
  EXPECT_EQ(folder.rfind(cache() + "/", 0), 0u) << folder;
  // The cache path, one slash and a name of 64 characters.
  EXPECT_EQ(folder.size(), cache().size() + 1 + 64);
  // The file lies two folders deep, so the unpacker has to create the folders between.
  std::ifstream in(folder + "/resources/a/b.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "B");
  std::string again;
  ASSERT_TRUE(fmu::unpack_fmu(zip, &again, &error)) << error;
  // The same archive must lead to the same folder on a second call.
  EXPECT_EQ(again, folder);
}

TEST(FmuUnpack, RefusesAFileThatIsNoZip) {
  std::string dir = std::string(getenv("XDG_CACHE_HOME")) + "/zips";
  mkdir(getenv("XDG_CACHE_HOME"), 0700);
  mkdir(dir.c_str(), 0700);
  std::string path = dir + "/text.fmu";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // unpack_fmu opens it.
  std::ofstream(path) << "just some text, no zip";
  std::string folder, error;
  EXPECT_FALSE(fmu::unpack_fmu(path, &folder, &error));
  EXPECT_NE(error.find("not a zip file"), std::string::npos) << error;
}

}  // namespace
