#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tessaro/models/DocumentProperties.h"
#include "tessaro/models/DocumentProtection.h"
#include "tessaro/models/KeptSettings.h"
#include "tessaro/models/Revision.h"

namespace tessaro::FixedParts {

// word/settings.xml. Track changes and even-and-odd headers come from the
// model; a kept child of the same name is replaced. The default tab stop,
// character spacing control and compatibility settings are written only when
// no kept child of that name stands for them.
// With `protection` given, the model's w:documentProtection (or none)
// replaces every kept one.
std::string settingsXML(bool evenAndOddHeaders, const TrackChangesSettings& trackChanges,
                        const KeptSettings& kept = {},
                        const std::optional<DocumentProtection>* protection = nullptr);

// word/settings.xml as read, with the two switches the model holds set in
// place: w:trackRevisions and w:evenAndOddHeaders are added at their place in
// the schema order (indented like their neighbours), an explicit "off" one
// is turned on, an "on" one is removed when the switch is off. Every other
// byte stays as read, so protection, compatibility options, revision-session
// ids, document variables and extensions are untouched. A part that cannot
// be read as XML is refused as XMLPart refuses it. Both switches already as
// wanted: the text comes back unchanged.
// With `protection` given, w:documentProtection is made to match it the same
// way: replaced in place (a repeat removed), added at its schema place, or
// removed; one already as wanted stays byte for byte.
std::string settingsXMLEdited(const std::string& asRead, bool evenAndOddHeaders, bool trackRevisions,
                              const std::optional<DocumentProtection>* protection = nullptr);

// word/fontTable.xml: Calibri, Times New Roman and Calibri Light.
std::string fontTableXML();

// docProps/app.xml.
std::string appPropertiesXML();

// docProps/core.xml. Unset creator, revision and times get "velnor-word-mcp",
// "1" and `now`; nothing else is filled in or advanced.
std::string corePropertiesXML(const DocumentProperties& properties, std::chrono::system_clock::time_point now);
std::string corePropertiesXML(const DocumentProperties& properties);
// The properties that part holds once written at `now`: the creator,
// revision and times it fills in where they are unset (the time to the
// second, as written).
DocumentProperties writtenCoreProperties(DocumentProperties properties, std::chrono::system_clock::time_point now);

}  // namespace tessaro::FixedParts
