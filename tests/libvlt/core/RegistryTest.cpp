/*
 * Tests how process factories are registered, found and used, with a plugin loaded through dlopen
 * and with classes defined here. A factory builds its process on the first request and hands out
 * the same instance from then on, refreshed with the values in the global processes map. That map
 * and Registration::factories are shared by all tests, so entries are counted from the size found
 * at the start and the map is cleared around its use.
 */
#include "core/ProcessDefinition.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdexcept>

using namespace vlt;

namespace {

// Fails on its first construction, then works.
int throwingAttempts = 0;
// Counts finished constructions only, whereas the attempts above include the one that throws.
int throwingBuilt = 0;
class ThrowingProcess : public Process {
public:
  ThrowingProcess(const Process& parent) : Process(parent)
  {
    // The counter is read before it is raised: the first attempt sees 0 and throws, the second
    // sees 1 and goes on.
    if(throwingAttempts++ == 0)
      throw std::runtime_error("not yet");
    ++throwingBuilt;
    setName("Tools/Test/Throwing");
  }
};

// Two classes under one menu path.
class TwinEarlier : public Process {
public:
  TwinEarlier(const Process& parent) : Process(parent) { setName("Tools/Test/Twin"); }
};
class TwinLater : public Process {
public:
  TwinLater(const Process& parent) : Process(parent) { setName("Tools/Test/Twin"); }
};

// Owns one dlopen handle. close() resets it to null, so the destructor does nothing after an
// explicit close, and a failed load needs no special care.
struct Library {
  void* handle = nullptr;
  // RTLD_NOW resolves the symbols at load, so a missing function shows up here as a null handle
  // and not later in the middle of a test.
  explicit Library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_GLOBAL)) {}
  ~Library() { close(); }
  void close()
  {
    if(handle)
      dlclose(handle);
    handle = nullptr;
  }
};

const char* pluginPath = VLT_TEST_PLUGIN_DIR "/libthreeprocs.so";

}

TEST(Registry, PluginRegistersThreeFactoriesInOrderAndUnregistersOnUnload)
{
  SetupProcess setup;
  // Other registrations may already exist, so the plugin's entries are looked for from this index
  // on.
  const size_t before = Registration::factories.size();
  {
    Library lib(pluginPath);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    ASSERT_EQ(Registration::factories.size(), before + 3);

    const auto regs = Registration::registrations();
    ASSERT_EQ(regs.size(), Registration::factories.size());
    // Type names in the mangled form of the Itanium C++ ABI, where each part follows its length:
    // 11 for PluginAlpha, 10 for PluginBeta.
    const char* types[] = {"N3vlt11PluginAlphaE", "N3vlt10PluginBetaE", "N3vlt11PluginGammaE"};
    const char* names[] = {"Tools/Plugin Test/Alpha", "Mesh/Plugin_Test/Beta", "Stack/Plugin Test/Gamma"};
    auto constructed = reinterpret_cast<int (*)()>(dlsym(lib.handle, "threeprocsConstructed"));
    ASSERT_NE(constructed, nullptr);
    EXPECT_EQ(constructed(), 0) << "no process is built at load time";
    for(int i = 0; i < 3; ++i) {
      const Registration* r = regs[before + i];
      EXPECT_EQ(r->typeName(), types[i]);
      EXPECT_EQ(r->version(), 3789u);
      EXPECT_EQ(r->factory(), Registration::factories[before + i]);
      // The first call on each factory builds its process, which takes the plugin's counter from 0
      // to 3.
      EXPECT_EQ((*r->factory())(setup)->name(), names[i]);
    }
    EXPECT_EQ(constructed(), 3);

    // Same instance on every request, with the registry's values refreshed each time.
    ProcessFactory& alpha = *Registration::factories[before];
    Process* first = alpha(setup);
    EXPECT_EQ(first->parm("Amount"), "1");
    // Alpha takes two values, so both must be given for the registry's entry to be used.
    processes["Tools/Plugin Test/Alpha"].parms = QStringList{"7", "No"};
    Process* second = alpha(setup);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->parm("Amount"), "7");
    processes["Tools/Plugin Test/Alpha"].parms = QStringList{"8", "No"};
    EXPECT_EQ(alpha(setup)->parm("Amount"), "8");
    // Values of the wrong count are not taken.
    processes["Tools/Plugin Test/Alpha"].parms = QStringList{"9"};
    EXPECT_EQ(alpha(setup)->parm("Amount"), "8");
    // With the entry gone, the value 1 after the reload comes from the process itself and not from
    // the registry.
    processes.clear();
    EXPECT_EQ(constructed(), 3);

    // The earlier pointers first and second are not used from here on, since reload replaces the
    // instance.
    alpha.reload();
    EXPECT_EQ(alpha(setup)->parm("Amount"), "1");
    EXPECT_EQ(constructed(), 4) << "reload builds a new instance";

    // Found by name without definitions, "_" and blank alike.
    EXPECT_EQ(setup.getProcess("Mesh/Plugin Test/Beta"), (*Registration::factories[before + 1])(setup));
    EXPECT_EQ(setup.getProcess("Tools/Plugin_Test/Alpha")->name(), "Tools/Plugin Test/Alpha");
    EXPECT_EQ(setup.getProcess("Tools/Plugin Test/Missing"), nullptr);
    // Unloading takes the plugin's registrations out of the list. The factories and processes
    // obtained from it must not be used afterwards.
    lib.close();
  }
  EXPECT_EQ(Registration::factories.size(), before);
  EXPECT_EQ(setup.getProcess("Tools/Plugin Test/Alpha"), nullptr);

  // Loading again gives fresh entries, not duplicates.
  Library again(pluginPath);
  ASSERT_NE(again.handle, nullptr);
  EXPECT_EQ(Registration::factories.size(), before + 3);
}

TEST(Registry, ThrowingConstructorLeavesNoInstance)
{
  SetupProcess setup;
  auto factory = std::make_shared<ClassProcessFactory<ThrowingProcess>>();
  // The exception passes through the factory, which must not remember a half-built instance; the
  // next call tries again and succeeds.
  EXPECT_THROW((*factory)(setup), std::runtime_error);
  EXPECT_EQ(throwingBuilt, 0);
  Process* p = (*factory)(setup);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(throwingBuilt, 1);
  EXPECT_EQ((*factory)(setup), p);
  EXPECT_EQ(throwingBuilt, 1);
}

// The single instance serves whoever asks: a second record (a later test world, a headless host)
// gets the instance acting on its own record, also once the first record is gone.
TEST(Registry, InstanceActsOnTheAskersRecord)
{
  auto factory = std::make_shared<ClassProcessFactory<TwinEarlier>>();
  Process* p = nullptr;
  {
    SetupProcess first;
    p = (*factory)(first);
    EXPECT_EQ(p->processData(), first.processData());
  }
  SetupProcess second;
  // The instance belongs to the factory and outlives the first setup; the request itself switches
  // it to the second one's record.
  EXPECT_EQ((*factory)(second), p);
  EXPECT_EQ(p->processData(), second.processData());
}

// Without a window the later of two registrations of a path answers, as the window's definitions do.
TEST(Registry, LaterRegistrationOfAPathAnswersTheLookup)
{
  SetupProcess setup;
  // Leaves no definitions, so the lookup has to go by the registrations.
  processes.clear();
  {
    // Both registrations last until the end of this block, and the lookup after it finds nothing.
    Registration earlier(std::make_shared<ClassProcessFactory<TwinEarlier>>(), "TwinEarlier", processRegistrationVersion);
    Registration later(std::make_shared<ClassProcessFactory<TwinLater>>(), "TwinLater", processRegistrationVersion);
    EXPECT_NE(dynamic_cast<TwinLater*>(setup.getProcess("Tools/Test/Twin")), nullptr);
  }
  EXPECT_EQ(setup.getProcess("Tools/Test/Twin"), nullptr);
}

TEST(Registry, DefinitionLookups)
{
  processes.clear();
  ProcessDefinition def;
  def.name = "Mesh/Heat Map/Heat Map Scale";
  def.parmNames = QStringList{"A", "B", "C"};
  def.parms = QStringList{"1", "2", "3"};
  def.parmDefaults = QStringList{"0", "0", "0"};
  processes[def.name] = def;

  EXPECT_TRUE(validProcessName("Mesh/Heat_Map/Heat_Map_Scale"));
  EXPECT_FALSE(validProcessName("Mesh/Heat Map"));

  // A value no real count has, which shows whether the call wrote to it: it stays when the count
  // fits or the process is unknown, and becomes 3 when two values are given for three.
  quint64 expected = ~quint64(0);
  EXPECT_TRUE(checkProcessParms(def.name, {"a", "b", "c"}, &expected));
  EXPECT_EQ(expected, ~quint64(0));
  EXPECT_FALSE(checkProcessParms(def.name, {"a", "b"}, &expected));
  EXPECT_EQ(expected, 3u);
  expected = ~quint64(0);
  EXPECT_FALSE(checkProcessParms("Mesh/Nothing", {}, &expected));
  EXPECT_EQ(expected, ~quint64(0)) << "an unknown process leaves the count alone";
  // A caller that does not need the count may pass a null pointer.
  EXPECT_FALSE(checkProcessParms(def.name, {}, nullptr));

  QStringList values;
  EXPECT_TRUE(getProcessParms(def.name, values));
  EXPECT_EQ(values, def.parms);
  EXPECT_TRUE(getDefaultParms(def.name, values));
  EXPECT_EQ(values, def.parmDefaults);
  EXPECT_FALSE(getProcessParms("Mesh/Nothing", values));

  QString tab, folder, name;
  EXPECT_TRUE(getProcessText(def.name, tab, folder, name));
  EXPECT_EQ(tab, "Mesh");
  EXPECT_EQ(folder, "Heat Map");
  EXPECT_EQ(name, "Heat Map Scale");
  // Two parts are enough here and give an empty folder, although validProcessName refuses such a
  // name.
  EXPECT_TRUE(getProcessText("Tools/Thing", tab, folder, name));
  EXPECT_EQ(folder, "");
  EXPECT_FALSE(getProcessText("NoSlash", tab, folder, name));
  EXPECT_EQ(listProcesses(), QStringList{def.name});
  processes.clear();
}
