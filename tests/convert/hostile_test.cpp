// Documents from anywhere: each of these must end in a clean error or a
// bounded result from the child, never a crash, a hang or a read outside the
// document. They run through the real program, as the editor would run them.
#include "convert/helpers.h"
#include "wine.h"

namespace convert::testing {
namespace {

// The main document is the only part supplied, so the converter has to manage without styles,
// numbering or relationships.
std::string docxWithDocument(const std::string& document_xml) {
  return makeZip({{"word/document.xml", document_xml}});
}

// A part that inflates to a little over 64 MiB from a few dozen KiB.
std::string oversizedXml() {
  // The letters alone fill exactly 64 MiB, and the markup around them carries the part over the
  // limit.
  return wordXml("document", "<w:body><w:p><w:r><w:t>" + std::string(64 << 20, 'a') + "</w:t></w:r></w:p></w:body>");
}

TEST(Hostile, PartsDeclaringMoreThan64MiBAreRefused) {
  std::string docx = makeDocx("<w:p><w:r><w:t>small</w:t></w:r></w:p>");
  // Only the recorded size changes and the content stays tiny, so the refusal can come from
  // nothing but the declared size.
  patchDeclaredSize(docx, "word/document.xml", 100u << 20);
  ChildRun d = runChild(".docx", frame("", docx));
  EXPECT_EQ(d.exit_code, 1);
  EXPECT_EQ(d.err, "malformed DOCX: word/document.xml is too large\n");

  std::string pptx = makePptx({"<p:sp><p:txBody><a:p><a:r><a:t>x</a:t></a:r></a:p></p:txBody></p:sp>"});
  // One byte above 64 MiB, to pin the limit itself. The 100 MiB used for the DOCX would also pass
  // with a looser one.
  patchDeclaredSize(pptx, "ppt/slides/slide1.xml", (64u << 20) + 1);
  ChildRun p = runChild(".pptx", frame("", pptx));
  EXPECT_EQ(p.exit_code, 1);
  EXPECT_EQ(p.err, "malformed PPTX ppt/slides/slide1.xml: ppt/slides/slide1.xml is too large\n");
}

TEST(Hostile, PartsInflatingPast64MiBAreStoppedWhileReading) {
  std::string bomb = docxWithDocument(oversizedXml());
  // Shows that the size of the archive gives no hint of what it unpacks to.
  EXPECT_LT(bomb.size(), 1u << 20);
  // The reverse of the previous test: the part claims 1000 bytes, so a check of the declared size
  // lets it through and the limit has to be applied to the bytes as they are inflated.
  patchDeclaredSize(bomb, "word/document.xml", 1000);
  ChildRun r = runChild(".docx", frame("", bomb));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "malformed DOCX: word/document.xml is too large\n");
}

TEST(Hostile, EntityDeclarationsAreRefused) {
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  std::string prev = "lol";
  for (int i = 1; i <= 9; ++i) {
    std::string name = "lol" + std::to_string(i);
    // Ten ampersands hold the place of the value. With the closing quote and bracket they are the
    // last 12 characters, so the replace below starts 12 from the end and swaps exactly those 10
    // for references to the previous entity. lol1 thus holds ten times lol, and lol9 would expand
    // to 10^9 copies, about 3 GB of text.
    laughs += "<!ENTITY " + name + " \"" + std::string(10, '&') + "\">";
    std::string refs;
    for (int k = 0; k < 10; ++k) refs += "&" + prev + ";";
    laughs.replace(laughs.size() - 12, 10, refs);
    prev = name;
  }
  laughs += "]><w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>";
  ChildRun r = runChild(".docx", frame("", docxWithDocument(laughs)));
  EXPECT_EQ(r.exit_code, 1);
  // The message is about the declaration, so parsing ends before the reference to lol9 in the body
  // is reached.
  EXPECT_EQ(r.err, "malformed DOCX: XML syntax error on line 1: entity declarations are not allowed\n");
}

TEST(Hostile, ExternalEntitiesNeverReadLocalFiles) {
  TempDir dir;
  std::string secret = dir.write("secret.txt", "TOPSECRET-CONTENT");
  std::string body = "<w:body><w:p><w:r><w:t>before &xxe; after</w:t></w:r></w:p></w:body></w:document>";
  // Three ways to name an outside file: a general entity used in the text, a parameter entity used
  // inside the DTD, and an external DTD. The file really exists, so a parser that followed one of
  // them would have something to show.
  const std::string documents[] = {
      "<!DOCTYPE d [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]><w:document xmlns:w=\"w\">" + body,
      "<!DOCTYPE d [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><w:document xmlns:w=\"w\">" + body,
      "<!DOCTYPE d SYSTEM \"file://" + secret + "\"><w:document xmlns:w=\"w\">" + body,
  };
  for (const std::string& xml : documents) {
    ChildRun r = runChild(".docx", frame("", docxWithDocument(xml)));
    // Both streams are searched, as an error message could quote the file just as the converted
    // text could. Either exit code will do here, since some of these documents are refused and
    // others convert.
    EXPECT_EQ(r.out.find("TOPSECRET"), std::string::npos) << xml;
    EXPECT_EQ(r.err.find("TOPSECRET"), std::string::npos) << xml;
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << xml;
  }
  // The external subset is never loaded; the unknown entity is simply skipped.
  EXPECT_EQ(runChild(".docx", frame("", docxWithDocument(documents[2]))).out, "before  after\n");
}

TEST(Hostile, DeepNestingIsRefused) {
  std::string xml = "<w:document xmlns:w=\"w\"><w:body>";
  // The elements are never closed. That does not matter, because the depth limit of 1024 is hit
  // long before the parser could notice missing end tags.
  for (int i = 0; i < 100000; ++i) xml += "<w:sdt>";
  ChildRun r = runChild(".docx", frame("", docxWithDocument(xml)));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "malformed DOCX: XML syntax error on line 1: elements nested deeper than 1024\n");
}

TEST(Hostile, TruncatedAndCorruptedArchives) {
  std::string docx = makeDocx("<w:p><w:r><w:t>" + std::string(5000, 'q') + " words</w:t></w:r></w:p>");
  std::string pptx = makePptx({"<p:sp><p:txBody><a:p><a:r><a:t>slide text</a:t></a:r></a:p></p:txBody></p:sp>"});
  struct Case {
    std::string format;
    std::string data;
  };
  std::vector<Case> cases;
  for (const auto& [format, doc] : {std::pair{std::string(".docx"), docx}, std::pair{std::string(".pptx"), pptx}}) {
    // A zip archive keeps its index at the end, closed by a record of at least 22 bytes, so even
    // the cut of 30 bytes destroys what a reader looks for first.
    for (size_t cut : {size_t(10), doc.size() / 2, doc.size() - 30}) cases.push_back({format, doc.substr(0, cut)});
    std::string flipped = doc;
    // XOR with a non-zero value changes every byte it touches. The end of the archive is left
    // alone, so this damage has to be noticed further in.
    for (size_t i = 60; i < 200 && i < flipped.size(); i += 7) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    cases.push_back({format, flipped});
  }
  for (const Case& c : cases) {
    ChildRun r = runChild(c.format, frame("", c.data));
    EXPECT_EQ(r.exit_code, 1) << c.format << " " << c.data.size();
    std::string prefix = c.format == ".docx" ? "malformed DOCX" : "malformed PPTX";
    // rfind with position 0 tests only the start of the string. The check after it wants the first
    // newline to be the last character, so the message is a single line.
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the child skips its memory budget
#else
constexpr bool kSanitized = false;
#endif

TEST(Hostile, DocumentNeedingMoreThanTheMemoryBudget) {
  if (kSanitized) GTEST_SKIP() << "no memory budget under the address sanitizer";
#ifdef _WIN32
  if (testing_support::UnderWine()) GTEST_SKIP() << "wine does not enforce a job's memory limit";
#endif
  // 60 MiB of tiny paragraphs: within the part limit, but its tree needs
  // several times the budget.
  std::string xml = "<w:document xmlns:w=\"w\"><w:body>";
  // 34 bytes each, so the loop below writes about 1.8 million paragraphs. Every one needs several
  // tree nodes, which is what uses up the memory.
  const std::string para = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  xml.reserve(60 << 20);
  while (xml.size() + para.size() < (60u << 20)) xml += para;
  xml += "</w:body></w:document>";
  ChildRun r = runChild(".docx", frame("", docxWithDocument(xml)));
  EXPECT_EQ(r.exit_code, 1);
  // Running out of memory has to end as an ordinary failure with a message. runChild also expects
  // the child to have exited by itself and not to have been killed.
  EXPECT_EQ(r.err, "converter panicked: out of memory\n");
}

TEST(Hostile, LegacyCompoundFileNamedDocx) {
  // Goes through the child as well, to show that this message arrives without the "malformed DOCX"
  // prefix the other failures carry.
  std::string compound = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0');
  ChildRun r = runChild(".docx", frame("", compound));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "encrypted or legacy binary Word documents are not supported\n");
}

TEST(Hostile, TruncatedAndCorruptedPdfs) {
  std::string doc = makePdf({{{12, 72, 700, "Some text on page one"}}, {{12, 72, 700, "Page two"}}});
  std::vector<std::string> inputs = {"%PDF-1.4\n", "%PDF-", "not a pdf", doc.substr(0, doc.size() / 3)};
  // Cuts at roughly 50, 64, 79 and 93 percent of the file, which lose the end of the file together
  // with more or less of the objects before it.
  for (size_t cut = doc.size() / 2; cut < doc.size(); cut += doc.size() / 7) inputs.push_back(doc.substr(0, cut));
  std::string flipped = doc;
  // Starts at byte 20 so that the header stays readable and the damage falls on what follows it.
  for (size_t i = 20; i < flipped.size(); i += 13) flipped[i] = static_cast<char>(flipped[i] ^ 0x21);
  inputs.push_back(flipped);
  for (const std::string& input : inputs) {
    ChildRun r = runChild(".pdf", frame("", input));
    // The library repairs what it can; whatever it makes of the damage, the
    // child ends with one of the protocol's outcomes and a one-line message.
    EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1 || r.exit_code == 11) << r.exit_code << " " << r.err;
    // Only exit code 1 comes with a message. The other outcomes are told by the code alone and
    // must leave standard error empty.
    if (r.exit_code == 1) {
      EXPECT_EQ(r.err.rfind("malformed PDF: ", 0), 0u) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "");  // the library's own complaints about the damage stay inside
    }
  }
  // The loop accepts several outcomes for every input; this pins down that text which is no PDF at
  // all fails.
  ChildRun garbage = runChild(".pdf", frame("", "not a pdf"));
  EXPECT_EQ(garbage.exit_code, 1);
}

TEST(Hostile, EncryptedPdfThroughTheChild) {
  std::string doc = readFixture("encrypted.pdf");
  ASSERT_FALSE(doc.empty());
  // A missing password and a wrong one look the same from outside: exit code 10 and no message.
  for (const char* pw : {"", "wrong"}) {
    ChildRun r = runChild(".pdf", frame(pw, doc));
    EXPECT_EQ(r.exit_code, 10) << pw;
    EXPECT_EQ(r.err, "") << pw;
  }
  ChildRun ok = runChild(".pdf", frame("secret", doc));
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_EQ(ok.out, "# Locked\n\nThe secret text.\n");

  // The same question from the parent's side: Runner starts the program named by ExecPath and has
  // to turn the child's answer back into ErrPasswordProtected. The format is given in capitals to
  // show that its case does not matter.
  Runner runner;
  runner.ExecPath = [] { return base::Result<std::string>(std::string(VOK_BINARY)); };
  base::Result<std::string> locked = runner.Convert(".PDF", "wrong", doc);
  ASSERT_FALSE(locked.ok());
  EXPECT_TRUE(locked.error() == ErrPasswordProtected);
}

}  // namespace
}  // namespace convert::testing
