// The user's preferences for Tarnel, read as Tarnel reads them, so that tarnel-host can say why it
// kept the raw files.
#pragma once

namespace host {

// True when the preferences keep the raw files of every conversion.
bool CleanTempIsOff();

}  // namespace host
