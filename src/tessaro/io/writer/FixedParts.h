#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tessaro/models/DocumentProperties.h"
#include "tessaro/models/KeptSettings.h"
#include "tessaro/models/Revision.h"

namespace tessaro::FixedParts {

// word/settings.xml. Track changes and even-and-odd headers come from the
// model; a kept child of the same name is replaced. The default tab stop,
// character spacing control and compatibility settings are written only when
// no kept child of that name stands for them.
std::string settingsXML(bool evenAndOddHeaders, const TrackChangesSettings& trackChanges,
                        const KeptSettings& kept = {});

// word/fontTable.xml: Calibri, Times New Roman and Calibri Light.
std::string fontTableXML();

// docProps/app.xml.
std::string appPropertiesXML();

// docProps/core.xml. Unset creator, revision and times get "velnor-word-mcp",
// "1" and `now`; nothing else is filled in or advanced.
std::string corePropertiesXML(const DocumentProperties& properties, std::chrono::system_clock::time_point now);
std::string corePropertiesXML(const DocumentProperties& properties);

}  // namespace tessaro::FixedParts
