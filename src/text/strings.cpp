#include "text/strings.h"

#include <pugixml.hpp>

#include "engine/log.h"
#include "services/os.h"
#include "engine/resources.h"
#include "engine/xml.h"

namespace jade {

std::unique_ptr<std::unordered_map<std::string, std::string>> Strings::hash;

namespace {

// The text of an element as an XML reader delivers it: every text and CDATA node below it, in
// document order. Iterative, so a deeply nested file cannot exhaust the stack.
std::string TextContent(pugi::xml_node element) {
  std::string text;
  pugi::xml_node node = element.first_child();
  while (node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != element && !node.next_sibling()) node = node.parent();
    if (!node || node == element) break;
    node = node.next_sibling();
  }
  return text;
}

}  // namespace

void Strings::Init() { Load(LanguageCode()); }

std::string Strings::Get(const std::string& id) {
  if (!hash) Init();
  if (auto it = hash->find(id); it != hash->end()) return it->second;
  return "Missing string (" + id + ")";
}

std::string Strings::LanguageCode() {
  switch (Os::GetSystemLanguage()) {
    case Os::SystemLanguage::Russian: return "RU";
    case Os::SystemLanguage::Spanish: return "SP";
    case Os::SystemLanguage::French: return "FR";
    case Os::SystemLanguage::Italian: return "IT";
    default: return "EN";
  }
}

std::optional<Os::SystemLanguage> Strings::LanguageOfCode(std::string_view code) {
  std::string upper(code);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "EN") return Os::SystemLanguage::English;
  if (upper == "RU") return Os::SystemLanguage::Russian;
  if (upper == "SP" || upper == "ES") return Os::SystemLanguage::Spanish;
  if (upper == "FR") return Os::SystemLanguage::French;
  if (upper == "IT") return Os::SystemLanguage::Italian;
  return std::nullopt;
}

void Strings::LoadFromText(std::string_view xmlText) {
  hash = std::make_unique<std::unordered_map<std::string, std::string>>();
  Fill(xmlText, "string text");
}

void Strings::Reset() { hash.reset(); }

void Strings::Load(const std::string& language) {
  // The new empty table is in place before anything is read: a failed load leaves no old texts.
  hash = std::make_unique<std::unordered_map<std::string, std::string>>();
  std::string path = "XML/Strings/" + language;
  auto text = Resources::LoadText(path);
  if (!text) {
    Log::Write("Strings: cannot load " + path);
    return;
  }
  Fill(*text, path);
}

void Strings::Fill(std::string_view xmlText, const std::string& source) {
  pugi::xml_document doc;
  // Whitespace-only text is kept: an entry may be a single blank, and text is never trimmed.
  if (XmlLoadResult loaded = LoadXmlDocument(doc, xmlText, pugi::parse_default | pugi::parse_ws_pcdata); !loaded) {
    Log::Write("Strings: " + source + " is not well-formed XML: " + loaded.description);
    return;
  }
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "strings") {
    Log::Write("Strings: " + source + " has root element '" + root.name() + "', not 'strings'");
    return;
  }
  for (pugi::xml_node entry : root.children("string")) {
    pugi::xml_attribute id = entry.attribute("id");
    if (!id) {
      Log::Write("Strings: " + source + ": a string element without id ends the load");
      return;
    }
    if (!hash->emplace(id.value(), TextContent(entry)).second) {
      Log::Write("Strings: " + source + ": duplicate id '" + id.value() + "' ends the load");
      return;
    }
  }
}

}  // namespace jade
