/*
 * Builds a tree of Nodes from Expat's callbacks and offers the searches the converters run on it.
 * The handlers share one Impl: a start tag adds a child to the element on top of the stack and
 * pushes it, text goes to the top element, and an end tag pops. Input is given through Feed in
 * order, and one call to Finish closes it and moves the tree out, after which the reader is spent.
 */
#include <expat.h>

#include <cstring>

#include "convert/office/office.h"

namespace convert::office {

std::string_view Node::attr(std::string_view key) const {
  // Expat rejects a repeated attribute name, but dropping prefixes can still make two names equal,
  // as with w:id and r:id. Searching from the back lets the later one win.
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  return {};
}

bool Node::hasAttr(std::string_view key) const {
  for (const auto& a : attrs) {
    if (a.first == key) return true;
  }
  return false;
}

const Node* Node::child(std::string_view child_name) const {
  for (const Node& c : children) {
    if (c.name == child_name) return &c;
  }
  return nullptr;
}

const Node* firstDescendant(const Node& n, std::string_view name) {
  for (const Node& c : n.children) {
    if (c.name == name) return &c;
    if (const Node* found = firstDescendant(c, name)) return found;
  }
  return nullptr;
}

// Descends into matches as well, so nested elements of the same name are found, each after its
// ancestor. The pointers lead into the tree and must not outlive it.
static void collect(const Node& n, std::string_view name, std::vector<const Node*>& out) {
  for (const Node& c : n.children) {
    if (c.name == name) out.push_back(&c);
    collect(c, name, out);
  }
}

std::vector<const Node*> descendants(const Node& n, std::string_view name) {
  std::vector<const Node*> out;
  collect(n, name, out);
  return out;
}

namespace {

std::string_view localName(std::string_view qname) {
  size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

std::string_view prefixOf(std::string_view qname) {
  size_t colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

}  // namespace

struct XmlTreeReader::Impl {
  XmlOptions options;
  XML_Parser parser = nullptr;
  Node root;
  // The open elements, with the synthetic root at the bottom. The pointers lead into children
  // vectors and stay valid because a vector grows only while its owner is on top, when all the
  // children it moves are already closed.
  std::vector<Node*> stack;
  // In-scope namespace declarations, innermost last: (prefix, uri, depth).
  struct NsDecl {
    std::string prefix;
    std::string uri;
    size_t depth;
  };
  std::vector<NsDecl> ns;
  std::string failure;  // set by handlers that stop the parser

  std::string_view resolve(std::string_view prefix) const {
    for (auto it = ns.rbegin(); it != ns.rend(); ++it) {
      if (it->prefix == prefix) return it->uri;
    }
    return prefix;  // undeclared: keep the prefix itself, as lenient readers do
  }

  void stop(const std::string& why) {
    // The first reason is kept, since Expat's own code would only report that parsing was aborted.
    if (failure.empty()) failure = why;
    XML_StopParser(parser, XML_FALSE);
  }

  static void onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* self = static_cast<Impl*>(data);
    // The root takes one slot, so the first element arrives at size 1 and one at nesting depth
    // 1024 still passes; the next level down stops the parser.
    if (self->stack.size() > static_cast<size_t>(kMaxDepth)) {
      self->stop("elements nested deeper than " + std::to_string(kMaxDepth));
      return;
    }
    size_t depth = self->stack.size();
    // Declarations are gathered in a pass of their own because an attribute may use a prefix that
    // the same tag declares further on.
    for (const XML_Char** a = atts; a[0] != nullptr; a += 2) {
      std::string_view key = a[0];
      if (key == "xmlns") {
        self->ns.push_back({"", a[1], depth});
      } else if (key.substr(0, 6) == "xmlns:") {
        self->ns.push_back({std::string(key.substr(6)), a[1], depth});
      }
    }
    Node* parent = self->stack.back();
    parent->children.emplace_back();
    Node& n = parent->children.back();
    n.name = std::string(localName(name));
    for (const XML_Char** a = atts; a[0] != nullptr; a += 2) {
      std::string_view key = a[0];
      if (key == "xmlns" || key.substr(0, 6) == "xmlns:") continue;
      std::string local(localName(key));
      if (self->options.prefix_relationship_attrs) {
        std::string_view prefix = prefixOf(key);
        // Attributes without a prefix belong to no namespace, whatever the default one is, so they
        // are never renamed.
        if (!prefix.empty() && self->resolve(prefix).find("/relationships") != std::string_view::npos) {
          local = "r:" + local;
        }
      }
      n.attrs.emplace_back(std::move(local), a[1]);
    }
    // Nothing may be added to the parent's children while this pointer is on the stack.
    self->stack.push_back(&n);
  }

  static void onEnd(void* data, const XML_Char* /*name*/) {
    auto* self = static_cast<Impl*>(data);
    // Matches the depth recorded in onStart before the push: the first element records 1 and ends
    // with two entries on the stack, so its declarations go out of scope here.
    size_t depth = self->stack.size() - 1;
    while (!self->ns.empty() && self->ns.back().depth >= depth) self->ns.pop_back();
    // Expat may still report the end of an empty element after its start handler stopped the
    // parser, so the root must never be popped.
    if (self->stack.size() > 1) self->stack.pop_back();
  }

  static void onText(void* data, const XML_Char* s, int len) {
    auto* self = static_cast<Impl*>(data);
    // Expat may deliver one stretch of text in several pieces, so it is appended and not assigned.
    self->stack.back()->text.append(s, static_cast<size_t>(len));
  }

  // Any entity declaration, internal or external, general or parameter.
  static void onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<Impl*>(data)->stop("entity declarations are not allowed");
  }

  base::Error error() const {
    unsigned long line = XML_GetCurrentLineNumber(parser);
    std::string why = failure.empty() ? XML_ErrorString(XML_GetErrorCode(parser)) : failure;
    return base::Errorf("XML syntax error on line %lu: %s", line, why.c_str());
  }
};

XmlTreeReader::XmlTreeReader(XmlOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->root.name = "root";
  impl_->stack.push_back(&impl_->root);
  // This parser does not process namespaces, so names arrive as written, such as "w:p", and are
  // split by hand.
  impl_->parser = XML_ParserCreate(nullptr);
  if (impl_->parser == nullptr) throw std::bad_alloc();
  // Expat keeps this raw pointer; the Impl lives on the heap and so has a fixed address.
  XML_SetUserData(impl_->parser, impl_.get());
  XML_SetElementHandler(impl_->parser, &Impl::onStart, &Impl::onEnd);
  XML_SetCharacterDataHandler(impl_->parser, &Impl::onText);
  XML_SetEntityDeclHandler(impl_->parser, &Impl::onEntityDecl);
  XML_SetParamEntityParsing(impl_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlTreeReader::~XmlTreeReader() {
  if (impl_ && impl_->parser != nullptr) XML_ParserFree(impl_->parser);
}

base::Status XmlTreeReader::Feed(std::string_view chunk) {
  while (!chunk.empty()) {
    // Expat takes an int length.
    size_t n = std::min<size_t>(chunk.size(), 1 << 30);
    if (XML_Parse(impl_->parser, chunk.data(), static_cast<int>(n), XML_FALSE) != XML_STATUS_OK) {
      return impl_->error();
    }
    chunk.remove_prefix(n);
  }
  return base::Ok();
}

base::Result<Node> XmlTreeReader::Finish() {
  // The empty final call makes Expat report input that ended too soon, such as an unclosed
  // element.
  if (XML_Parse(impl_->parser, "", 0, XML_TRUE) != XML_STATUS_OK) return impl_->error();
  // The stack points at the root and its descendants, so it is emptied before the root is moved
  // away.
  impl_->stack.clear();
  return std::move(impl_->root);
}

base::Result<Node> ParseXml(std::string_view xml, XmlOptions options) {
  XmlTreeReader reader(options);
  if (base::Status st = reader.Feed(xml); !st.ok()) return st.error();
  return reader.Finish();
}

}  // namespace convert::office
