// This program does not link the host, and a binding lasts, so whatever binds runs in a child.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_library.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace jvt {
namespace {

constexpr int32_t kVersion = 0x30001;
// What the version request answers as long as no host is bound.
constexpr int32_t kUnbound = -2095;

// The sections before and after the real one hold the same value name with the folder "/". A
// search that ignored section headings would find "/" there, even for values that name no folder
// at all.
std::string Key(const std::string& values) {
  return "[Other]\nLumivex.lvs folder=/\n[Software\\Norwick Computer, Inc.\\Lumivex]\n" + values +
         "\n[Last]\nLumivex.lvs folder=/\n";
}

class Binder : public testing::Test {
 protected:
  void SetUp() override {
    // Only the first of the two machine folders exists, and the tests write their registry files
    // below it. A child inherits both variables, so they must be set before it starts.
    setenv("XDG_CONFIG_DIRS", ((scratch_ / "machine").string() + ":/nowhere").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch_ / "user").c_str(), 1);
  }

  std::string KeyNaming(const std::string& folder) const {
    return Key("Lumivex.lvs folder=" + (scratch_ / folder).string());
  }

  // Links any library under the host's file name, so a test can also offer one that is not a host.
  // Linking twice into one folder throws.
  void Install(const char* library, const std::string& folder) const {
    create_directories(scratch_ / folder);
    create_symlink(test::BinFolder() / library, scratch_ / folder / "Lumivex.lvs");
  }

  static void* PlugIn() { return dlopen((test::BinFolder() / "libjvt.so").c_str(), RTLD_NOW); }

  // The version request needs no instance, but goes through the host.
  static int32_t AskVersion() {
    // Looked up once per process. Threads that arrive together wait here for the lookup, and then
    // make their requests at the same time.
    static auto* entry =
        reinterpret_cast<lumivex::ComponentEntry*>(dlsym(PlugIn(), "JVTDecoComponentDispatch"));
    const lumivex::ComponentParameters request = lumivex::request::kVersion();
    return entry(&request, nullptr);
  }

  template <typename Steps>
  static void InChild(Steps steps) {
    // The exit status carries the child's result: 1 if an expectation failed in it, which fails
    // the parent's test too. _exit skips the flushing of stdio, so without fflush the failure
    // messages could be lost.
    EXPECT_EXIT((steps(), std::fflush(stdout), _exit(HasFailure())), testing::ExitedWithCode(0),
                "");
  }

  test::ScratchFolder scratch_;
};

TEST_F(Binder, SearchOrder) {
  // Creating this folder also creates "a", its parent. As it does exist, only its length can send
  // the search on to the system folder.
  const std::string too_long = "a/" + std::string(250, 'x');
  for (const std::string& folder : {too_long, {"b"}}) create_directories(scratch_ / folder);
  const std::string a = scratch_ / "a/", b = scratch_ / "b/", system = "/usr/lib/";
  // A machine key ends the search even if it has no folder value or names an absent folder. The
  // user's registry counts only where the machine's has no such key.
  const struct {
    std::string machine, user, found;
  } cases[] = {
      {KeyNaming("a"), KeyNaming("b"), a},
      {KeyNaming("a/"), "", a},
      {"[Other]\n", KeyNaming("b"), b},
      {Key("Version=1"), KeyNaming("b"), system},
      {KeyNaming("absent"), KeyNaming("b"), system},
      {KeyNaming(too_long), "", system},
      {"", "", system},
  };
  for (const auto& c : cases) {
    scratch_.Write("machine/jvt/registry", c.machine);
    scratch_.Write("user/jvt/registry", c.user);
    EXPECT_EQ(HostFindLibraryFolder(kMaxHostPath), c.found) << c.machine;
  }
  // The limit must exceed the path's length: 9 is too little for the 9 characters of "/usr/lib/".
  EXPECT_EQ(HostFindLibraryFolder(system.size()), "");
}

TEST_F(Binder, LoadedHostComesBeforeTheRegistry) {
  // Had the registry been followed, the plug-in would have found a library without the host's
  // exports and stayed unbound.
  Install("libjvt.so", "wrong");
  scratch_.Write("machine/jvt/registry", KeyNaming("wrong"));
  InChild([] {
    void* host = dlopen((test::BinFolder() / "Lumivex.lvs").c_str(), RTLD_NOW);
    EXPECT_EQ(AskVersion(), kVersion);
    // Neither this nor the binding check may take the host away from under the plug-in.
    dlclose(host);
    EXPECT_EQ(AskVersion(), kVersion);
  });
}

TEST_F(Binder, TriesAgainWhileUnbound) {
  InChild([this] {
    EXPECT_EQ(AskVersion(), kUnbound);
    EXPECT_EQ(Host::HandleSetSize(nullptr, 0), Result::kHostUnbound);
    EXPECT_EQ(Host::MemoryBlockNew(1), nullptr);
    EXPECT_EQ(reinterpret_cast<int16_t (*)()>(dlsym(PlugIn(), "NINI_Proc"))(), 0);

    // The registry names "host", but the library lies in its subfolder "Lumivex", which must be
    // searched as well.
    Install("Lumivex.lvs", "host/Lumivex");
    scratch_.Write("user/jvt/registry", KeyNaming("host"));
    EXPECT_EQ(AskVersion(), kVersion);
    // 3 / 2 is 1.5, which in 16.16 fixed point is 0x18000.
    EXPECT_EQ(Host::FixedDivide(3, 2), 0x18000);
  });
}

TEST_F(Binder, LibraryWithoutTheExportsLeavesItUnbound) {
  Install("libjvt.so", "wrong");
  scratch_.Write("user/jvt/registry", KeyNaming("wrong"));
  InChild([] {
    EXPECT_EQ(AskVersion(), kUnbound);
    EXPECT_EQ(AskVersion(), kUnbound);
  });
}

TEST_F(Binder, FirstCallsMayComeAtOnce) {
  Install("Lumivex.lvs", "host");
  scratch_.Write("user/jvt/registry", KeyNaming("host"));
  InChild([] {
    // Holds each thread until all eight have started. The threads are joined when the vector goes,
    // before the child reads HasFailure.
    std::latch start(8);
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&] {
        start.arrive_and_wait();
        EXPECT_EQ(AskVersion(), kVersion);
      });
    }
  });
}

TEST(PlugIn, ExportsThreeSymbolsAndLinksNoHost) {
  const std::string library = test::BinFolder() / "libjvt.so";
  EXPECT_EQ(test::RunCommand("nm", {"--dynamic", "--defined-only", "-j", library}).text,
            "JVTCompComponentDispatch\nJVTDecoComponentDispatch\nNINI_Proc\n");
  const test::ProgramRun needs = test::RunCommand("readelf", {"--dynamic", library});
  // A failed run would print no "Lumivex" either, so the status must be checked first.
  EXPECT_EQ(needs.status, 0);
  EXPECT_EQ(needs.text.find("Lumivex"), std::string::npos);
}

}  // namespace
}  // namespace jvt
