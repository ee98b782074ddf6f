// The administrative templates policy/tidewarden.admx and
// policy/en-US/tidewarden.adml: well-formed XML of the Group Policy schema's
// namespace, every policy writing under the policy key a value the programs
// read (settings/policy.h) with the type they read, within the range they
// accept, and every string and presentation the template names present in the
// language file.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/policy.h"

namespace {

// Two XML files are parsed into in-memory trees of Node, and the tests then walk those trees
// instead of the raw text. Document feeds a file to expat, whose callbacks hang new elements under
// the innermost open one; the fixture loads both trees before a test body runs and gathers the
// policy elements as pointers into the first tree. The tests compare in both directions: what the
// template names must exist on the other side, and what exists there must be named by the
// template.
constexpr char kNamespace[] = "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions";

// One element of the document with its attributes and children.
struct Node {
  // Stays empty for an element without a namespace, because Split then fills in the name alone.
  std::string ns;
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<Node> children;
  // Holds the character data directly inside this element, in document order; text inside a child
  // goes to that child.
  std::string text;

  // An absent attribute and one written as "" both read as empty here, so callers that must tell
  // them apart use Has.
  std::string Attr(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  bool Has(const std::string& key) const { return attributes.count(key) != 0; }
  // Looks one level down and returns the first match by local name, ignoring the namespace. The
  // result is null when nothing matches, so callers assert on it before going further.
  const Node* Child(const std::string& childName) const {
    for (const Node& child : children)
      if (child.name == childName) return &child;
    return nullptr;
  }
  // Every element of this name below this one.
  void Collect(const std::string& wanted, std::vector<const Node*>* out) const {
    // Depth first: a match is listed before its own descendants, which keeps document order. The
    // element Collect is called on is not tested itself, and out is appended to, so several calls
    // can fill one list.
    for (const Node& child : children) {
      if (child.name == wanted) out->push_back(&child);
      child.Collect(wanted, out);
    }
  }
};

// Parses a whole file with expat (namespaces resolved); false with the
// parser's message when it is not well-formed XML.
class Document {
 public:
  bool Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = "cannot open " + path;
      return false;
    }
    // The file is read in binary mode and parsed as one block, so the line number in an error
    // counts from the start of the file.
    std::stringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();

    // With '|' as separator expat reports a namespaced element as "uri|local", the form Split
    // takes apart. Attributes without a prefix belong to no namespace and keep their plain names
    // as map keys.
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '|');
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Document::Start, &Document::End);
    XML_SetCharacterDataHandler(parser, &Document::Text);
    // The final 1 marks this as the last piece of input, so an element still open at the end, or
    // an empty file, is an error rather than a wait for more data.
    const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    if (!ok)
      *error = path + ":" + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
               XML_ErrorString(XML_GetErrorCode(parser));
    // Freed after the message is built, since the line number and error code are read from the
    // parser.
    XML_ParserFree(parser);
    return ok;
  }

  // The reference points into this Document, as do the Node pointers taken from it: they last as
  // long as the Document does and is not loaded again.
  const Node& Root() const { return m_root; }

 private:
  static void Split(const char* qualified, Node* node) {
    const std::string name = qualified;
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos) {
      node->name = name;
    } else {
      node->ns = name.substr(0, bar);
      node->name = name.substr(bar + 1);
    }
  }
  static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* doc = static_cast<Document*>(self);
    Node node;
    Split(name, &node);
    // expat passes names and values alternately, ended by a null pointer: name at i, value at i +
    // 1.
    for (int i = 0; attributes[i]; i += 2) node.attributes[attributes[i]] = attributes[i + 1];
    // An empty stack means this is the root element, which is stored in the member itself so that
    // its address stays fixed during the parse.
    if (doc->m_open.empty()) {
      doc->m_root = node;
      doc->m_open.push_back(&doc->m_root);
    } else {
      Node* parent = doc->m_open.back();
      parent->children.push_back(node);
      // The address is taken after push_back because the vector stores a copy. Growing the vector
      // may move earlier siblings, but those are already closed and off the stack, so no open
      // pointer dangles.
      doc->m_open.push_back(&parent->children.back());
    }
  }
  // Start pushes one entry per element and this pops it, so the back of m_open is again the
  // parent.
  static void XMLCALL End(void* self, const XML_Char*) { static_cast<Document*>(self)->m_open.pop_back(); }
  static void XMLCALL Text(void* self, const XML_Char* text, int length) {
    auto* doc = static_cast<Document*>(self);
    // Appends rather than assigns, because expat may deliver one run of text in several calls, for
    // example around an entity or a line break.
    if (!doc->m_open.empty()) doc->m_open.back()->text.append(text, static_cast<std::size_t>(length));
  }

  Node m_root;
  std::vector<Node*> m_open;  // children are only appended to the innermost open element
};

// Converts one wide character to one char without any encoding step, so it suits ASCII names such
// as registry paths and value names.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// "$(string.X)" -> "X" for kind "string"; empty when the reference is of another kind.
std::string Reference(const std::string& text, const std::string& kind) {
  // For kind "string" the prefix is "$(string.", 9 characters. "$(string.Abc)" has 13, so 13 - 9 -
  // 1 = 3 characters remain: "Abc". An empty text already fails the prefix comparison, so back()
  // is not reached on it.
  const std::string prefix = "$(" + kind + ".";
  if (text.compare(0, prefix.size(), prefix) != 0 || text.back() != ')') return std::string();
  return text.substr(prefix.size(), text.size() - prefix.size() - 1);
}

class PolicyTemplatesTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on both trees
  // being complete.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(admx.Load(TW_POLICY_DIR "/tidewarden.admx", &error)) << error;
    ASSERT_TRUE(adml.Load(TW_POLICY_DIR "/en-US/tidewarden.adml", &error)) << error;
    // These pointers refer to nodes inside admx, so admx must not be reloaded or changed while
    // policies is in use.
    admx.Root().Collect("policy", &policies);
  }

  // What the programs read for each value a policy writes: its type and the
  // values they accept (the settings' own limits).
  struct Accepted {
    // The limits are inclusive and apply to numbers; for a text value min and max are not
    // consulted.
    std::uint32_t type;
    std::uint32_t min;
    std::uint32_t max;
  };
  const std::map<std::string, Accepted> kAccepted = {
      {"Settings", {platform::kRegDword, 0, 3}},              // automatic, custom, workstation, server tune
      {"MaxCacheSize", {platform::kRegDword, 1, 2095083}},    // KB, the ceiling's ceiling
      {"BasedOnRam", {platform::kRegDword, 1, 500}},          // percent; above 500 reads as 72
      {"MemoryFurlexPlus", {platform::kRegDword, 0, 1}},
      {"RamAvailable", {platform::kRegDword, 1, 2060}},       // MB
      {"IsAutoOptHour", {platform::kRegDword, 0, 1}},
      {"AutoOptHour", {platform::kRegDword, 1, 27}},          // hours, the page's range
      {"DataSafe", {platform::kRegDword, 0, 1}},
      {"UpdateCheck", {platform::kRegDword, 0, 1}},
      {"UpdateServer", {platform::kRegSz, 0, 0}},
  };

  Document admx;
  Document adml;
  std::vector<const Node*> policies;
};

TEST_F(PolicyTemplatesTest, BothFilesAreTemplatesOfTheGroupPolicySchema) {
  EXPECT_EQ(admx.Root().name, "policyDefinitions");
  EXPECT_EQ(admx.Root().ns, kNamespace);
  EXPECT_EQ(adml.Root().name, "policyDefinitionResources");
  EXPECT_EQ(adml.Root().ns, kNamespace);
  for (const Node* root : {&admx.Root(), &adml.Root()}) {
    EXPECT_EQ(root->Attr("schemaVersion"), "1.0");
    EXPECT_EQ(root->Attr("revision"), "1.0");
  }
  const Node* namespaces = admx.Root().Child("policyNamespaces");
  ASSERT_NE(namespaces, nullptr);
  ASSERT_NE(namespaces->Child("target"), nullptr);
  EXPECT_EQ(namespaces->Child("target")->Attr("namespace"), "Quenvolt.Policies.Tidewarden");
  EXPECT_EQ(namespaces->Child("target")->Attr("prefix"), "tidewarden");
  // An empty list would let the loops over policies in the other tests pass without checking
  // anything.
  ASSERT_FALSE(policies.empty());
}

// Every value a policy writes is one the programs read, of the type they read
// and within what they accept; every value they read has one policy.
TEST_F(PolicyTemplatesTest, EveryPolicyWritesAValueTheProgramsRead) {
  std::map<std::string, std::uint32_t> written;  // value name -> type
  std::set<std::string> names;
  for (const Node* policy : policies) {
    const std::string name = policy->Attr("name");
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "a second policy of this name";
    EXPECT_EQ(policy->Attr("class"), "Machine") << "the settings are the machine's";
    // Registry key names ignore case, so both sides are lowered before the comparison.
    EXPECT_EQ(Lower(policy->Attr("key")), Lower(Narrow(kPolicyKeyPath)));
    ASSERT_NE(policy->Child("parentCategory"), nullptr);
    EXPECT_EQ(policy->Child("parentCategory")->Attr("ref"), "Tidewarden");

    // Records which value is written and with what type. emplace keeps the first entry, so a
    // second policy writing the same value is reported here and does not overwrite the type.
    auto note = [&](const std::string& value, std::uint32_t type) {
      EXPECT_TRUE(written.emplace(value, type).second) << value << " written by two policies";
    };
    auto within = [&](const std::string& value, std::uint32_t number) {
      auto it = kAccepted.find(value);
      // An unlisted name passes here without a range check; the comparison with kPolicyValues
      // after the loop reports it.
      if (it == kAccepted.end()) return;
      EXPECT_GE(number, it->second.min) << value;
      EXPECT_LE(number, it->second.max) << value;
    };
    // A valueName on the policy itself makes it a plain on/off switch, so both states must be
    // given explicitly as numbers.
    if (policy->Has("valueName")) {
      const std::string value = policy->Attr("valueName");
      note(value, platform::kRegDword);
      for (const char* state : {"enabledValue", "disabledValue"}) {
        const Node* choice = policy->Child(state);
        ASSERT_NE(choice, nullptr) << state;
        ASSERT_NE(choice->Child("decimal"), nullptr) << state << " is not a number";
        within(value, static_cast<std::uint32_t>(std::stoul(choice->Child("decimal")->Attr("value"))));
      }
      // The range check alone would accept the two states swapped, since 0 and 1 both lie within 0
      // to 1; these lines pin down which is which.
      EXPECT_EQ(policy->Child("enabledValue")->Child("decimal")->Attr("value"), "1");
      EXPECT_EQ(policy->Child("disabledValue")->Child("decimal")->Attr("value"), "0");
    }
    const Node* elements = policy->Child("elements");
    // A pure switch has no elements and is finished at this point.
    if (!elements) continue;
    for (const Node& element : elements->children) {
      const std::string value = element.Attr("valueName");
      SCOPED_TRACE(element.name + " " + value);
      EXPECT_TRUE(element.Attr("key").empty()) << "an element writing elsewhere";
      EXPECT_EQ(element.Attr("required"), "true");
      if (element.name == "decimal") {
        EXPECT_NE(element.Attr("storeAsText"), "true");
        note(value, platform::kRegDword);
        // Checking both ends covers the numbers between them. For AutoOptHour, accepted from 1 to
        // 27, a minValue of 0 or a maxValue of 28 would fail. Without the attribute std::stoul
        // throws, which also fails the test.
        within(value, static_cast<std::uint32_t>(std::stoul(element.Attr("minValue"))));
        within(value, static_cast<std::uint32_t>(std::stoul(element.Attr("maxValue"))));
      } else if (element.name == "enum") {
        note(value, platform::kRegDword);
        std::vector<const Node*> items;
        // The numbers sit deeper than the enum's direct children, inside its items, so Collect is
        // needed where Child would find nothing.
        element.Collect("decimal", &items);
        EXPECT_FALSE(items.empty());
        for (const Node* item : items) within(value, static_cast<std::uint32_t>(std::stoul(item->Attr("value"))));
      } else if (element.name == "text") {
        note(value, platform::kRegSz);
        EXPECT_NE(element.Attr("expandable"), "true");
      } else {
        ADD_FAILURE() << "an element of a kind the programs do not read";
      }
    }
  }

  // The reverse direction: starting from the values the programs read, each must have been written
  // above with the same type and must have an entry in kAccepted.
  for (std::size_t i = 0; i < kPolicyValueCount; ++i) {
    const PolicyValue& value = kPolicyValues[i];
    const std::string name = Narrow(value.policyName);
    auto it = written.find(name);
    ASSERT_NE(it, written.end()) << "no policy writes " << name;
    EXPECT_EQ(it->second, value.type) << name;
    ASSERT_EQ(kAccepted.count(name), 1u) << name;
    EXPECT_EQ(kAccepted.at(name).type, value.type) << name;
  }
  // Since the loop found each listed value in written, equal sizes leave no room for an extra one.
  EXPECT_EQ(written.size(), kPolicyValueCount) << "a policy writes a value no program reads";
}

// Every text and presentation the template names is in the language file, and
// each presentation shows exactly the elements of its policy.
TEST_F(PolicyTemplatesTest, TheLanguageFileHoldsEveryTextAndPresentation) {
  std::set<std::string> strings;
  std::vector<const Node*> stringNodes;
  adml.Root().Collect("string", &stringNodes);
  for (const Node* node : stringNodes) {
    EXPECT_TRUE(strings.insert(node->Attr("id")).second) << node->Attr("id") << " twice";
    EXPECT_FALSE(node->text.empty()) << node->Attr("id");
  }
  std::map<std::string, std::vector<std::string>> presentations;  // id -> refIds shown
  std::vector<const Node*> presentationNodes;
  adml.Root().Collect("presentation", &presentationNodes);
  for (const Node* node : presentationNodes) {
    // operator[] creates the entry even for a presentation without controls, so it still counts in
    // the final comparison. Two presentations with the same id would merge their lists here.
    std::vector<std::string>& shown = presentations[node->Attr("id")];
    for (const Node& control : node->children) shown.push_back(control.Attr("refId"));
  }

  // Every attribute of the template that names a string resolves.
  std::vector<const Node*> all;
  admx.Root().Collect("category", &all);
  admx.Root().Collect("definition", &all);
  admx.Root().Collect("policy", &all);
  admx.Root().Collect("item", &all);
  std::set<std::string> used;
  for (const Node* node : all) {
    for (const char* attribute : {"displayName", "explainText"}) {
      if (!node->Has(attribute)) continue;
      // Literal text in place of a reference, or a reference of another kind, comes back empty and
      // is reported.
      const std::string id = Reference(node->Attr(attribute), "string");
      EXPECT_FALSE(id.empty()) << node->Attr(attribute) << " is no string reference";
      EXPECT_EQ(strings.count(id), 1u) << "no string " << id;
      used.insert(id);
    }
  }
  // The other direction, which catches texts left behind after the attribute that named them was
  // removed or renamed.
  for (const std::string& id : strings) EXPECT_EQ(used.count(id), 1u) << "string " << id << " is never shown";

  std::set<std::string> shownPresentations;
  for (const Node* policy : policies) {
    SCOPED_TRACE(policy->Attr("name"));
    std::vector<std::string> ids;
    if (const Node* elements = policy->Child("elements"))
      for (const Node& element : elements->children) ids.push_back(element.Attr("id"));
    // Elements need a presentation to be shown, so a policy may omit the attribute only if it has
    // none.
    if (!policy->Has("presentation")) {
      EXPECT_TRUE(ids.empty()) << "elements without a presentation";
      continue;
    }
    const std::string id = Reference(policy->Attr("presentation"), "presentation");
    // Fatal because presentations.at(id) below would throw for an unknown id; a malformed
    // reference gives an empty id and normally stops here too.
    ASSERT_EQ(presentations.count(id), 1u) << "no presentation " << id;
    shownPresentations.insert(id);
    std::vector<std::string> shown = presentations.at(id);
    // Sorting makes the order of the controls irrelevant while duplicates still count: shown {A,
    // A} does not equal elements {A, B}.
    std::sort(ids.begin(), ids.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, ids);
  }
  // The set counts a presentation shared by two policies once, and its ids were all found in the
  // map, so equal sizes mean that none is left over.
  EXPECT_EQ(shownPresentations.size(), presentations.size()) << "a presentation no policy uses";
}

}  // namespace
