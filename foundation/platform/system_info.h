// What Tarnel asks the operating system about the machine and its user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qTarnel {

uint32_t CurrentProcessId();
uint32_t CurrentThreadId();

// These end in '/', and need not exist yet.
std::string GetDiagnosticReportsDir();
std::string GetPreferencesDir();

// The machine's id, as in "3F2504E0-4F89-11D3-9A0C-0305E82C3301". Containers often have none; then
// one is made once and kept in the user's state folder. Nothing when that fails too.
std::optional<std::string> GetPlatformUUID();

// The id that stands in for a missing machine id, kept in `folder`.
std::optional<std::string> GetStandInUUID(const std::string& folder);

}  // namespace qTarnel
