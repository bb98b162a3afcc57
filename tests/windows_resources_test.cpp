// Reads back, through the calls that Explorer's Properties and PowerShell's Get-Item use, what
// each Windows program says about itself: its version resource and its manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "wide_text.h"

namespace {

struct Program {
  const char* path;
  const char* file_name;
};

const Program programs[] = {{V2GEN_PROGRAM, "v2gen.exe"}, {DUMMYGEN_PROGRAM, "dummygen.exe"}};

// The string of the version resource's US English block, or "" when there is none.
std::string version_string(const std::vector<unsigned char>& info, const char* key) {
  void* value = nullptr;
  UINT length = 0;
  // The block name is hexadecimal: language 0409, then code page 04B0 (1200, Unicode). ProductName
  // is thus looked up as \StringFileInfo\040904B0\ProductName.
  std::wstring query = wide(std::string("\\StringFileInfo\\040904B0\\") + key);
  // On success value points into info itself, so the buffer has to outlive the conversion below.
  if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) {
    return "";
  }
  return narrow(static_cast<const wchar_t*>(value));
}

TEST(WindowsResources, EachProgramCarriesItsVersion) {
  for (const Program& program : programs) {
    SCOPED_TRACE(program.file_name);
    const std::wstring path = wide(program.path);
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<unsigned char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    EXPECT_EQ(version_string(info, "ProductName"), "v2tools");
    EXPECT_EQ(version_string(info, "FileVersion"), V2TOOLS_RELEASE);
    EXPECT_EQ(version_string(info, "ProductVersion"), V2TOOLS_RELEASE);
    EXPECT_EQ(version_string(info, "OriginalFilename"), program.file_name);
    EXPECT_EQ(version_string(info, "CompanyName"), V2TOOLS_AUTHORS);
    EXPECT_EQ(version_string(info, "LegalCopyright"), V2TOOLS_COPYRIGHT);
    EXPECT_NE(version_string(info, "FileDescription"), "");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(PROJECT_VERSION_MINOR, PROJECT_VERSION_MAJOR));
    // A pre-release (0.4-rc1) is flagged as one, which Explorer's Properties shows.
    const bool pre_release = std::string(V2TOOLS_RELEASE) != PROJECT_VERSION;
    EXPECT_EQ((fixed->dwFileFlags & VS_FF_PRERELEASE) != 0, pre_release);
  }
}

TEST(WindowsResources, EachProgramCarriesItsManifest) {
  for (const Program& program : programs) {
    SCOPED_TRACE(program.file_name);
    HMODULE module = LoadLibraryExW(wide(program.path).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr) << "no manifest";
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    const std::string manifest(bytes, SizeofResource(module, resource));
    FreeLibrary(module);

    // Windows refuses to start a program whose manifest names another processor; Wine does not.
    const char* architecture =
        sizeof(void*) == 8 ? "processorArchitecture=\"amd64\"" : "processorArchitecture=\"x86\"";
    for (const char* part :
         {architecture, "<requestedExecutionLevel level=\"asInvoker\"",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
          "<ws2:longPathAware>true</ws2:longPathAware>"}) {
      EXPECT_NE(manifest.find(part), std::string::npos) << part << " is missing from:\n"
                                                        << manifest;
    }
  }
}

}  // namespace
