#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/.

Each seed is one input in the layout that its target's header comment gives.
Run it again after a change of a layout: python3 tests/fuzz/make_seeds.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def write(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("latin-1"))


def short(text):
    data = text if isinstance(text, bytes) else text.encode("latin-1")
    return bytes([len(data)]) + data


# clean_text: the file's bytes.
write("clean_text", "lf_lines.txt", "The cat sat on the mat.\nIt purred.\n\nThen it slept.\n")
write("clean_text", "cr_only.txt", "An old Mac file.\rIts lines end in CR.\rThe last one too.\r")
write("clean_text", "crlf_early_stop.txt",
      "".join(f"Line {n} of a letter,\twith a tab.\r\n" for n in range(120)) + "\x0c\x01\xff end")
write("clean_text", "long_line.txt", "word " * 60 + "x" * 300 + "\n" + " " * 130)
write("clean_text", "binary.bin", bytes(range(256)) * 4)
write("clean_text", "lone_lf_past_limit.txt", "a\n" * 15500)  # two sections, output past the limit

# today_text: flags (bit 0: a Markdown note), a short term, the file's bytes.
def today(flags, term, data):
    return bytes([flags]) + short(term.encode("utf-8")) + data


cafe = "Le caf\u00e9 est tr\u00e8s bon \u2014 \u201cvraiment\u201d d\u00e9licieux.\n".encode("utf-8")
write("today_text", "utf8_note", today(0, "d\u00e9licieux", cafe * 3))
write("today_text", "bom_and_nul", today(0, "caf\u00e9", b"\xef\xbb\xbf" + cafe + b"\x00\x01\x7f" + cafe))
write("today_text", "windows_1252", today(0, "caf\u00e9", b"Le caf\xe9 \x93tr\xe8s\x94 bon\r\n\x81\x8d\x9d end\r"))
write("today_text", "ill_formed", today(0, "owl", b"\xc0\xaf overlong \xed\xa0\x80 surrogate \xf4\x90\x80\x80 owl"))
write("today_text", "cut_at_the_read", today(0, "\u00e9t\u00e9", ("\u00e9t\u00e9 " * 5100).encode("utf-8")))
write("today_text", "markdown_shapes", today(1, "owl", (
    "# Notes\n\nThe **owl** hoots at _night_.\n- [an *owl*](http://x.example/owl \"t\")\n"
    "> quoted `owl`\n```\nfenced owl\n```\n    indented owl\nTitle\n===\n<div>owl</div>\n"
    "![owl](x.png) &amp; &#x6F;wl\n1. one\n   2. two\n").encode("utf-8")))
write("today_text", "long_greek_line", today(0, "\u03ba\u03b1\u03bb\u03cc",
                                           ("\u03ba\u03b1\u03bb\u03cc " * 90).encode("utf-8")))
write("today_text", "without_blanks", today(0, "\u732b", (
    "\u6211\u7684\u732b\u5728\u82b1\u56ed\u91cc\u7761\u89c9\u3002\u718a\u732b\u5f88\u53ef\u7231\n"
    "\u0e41\u0e21\u0e27\u0e02\u0e2d\u0e07\u0e09\u0e31\u0e19\u0e19\u0e2d\u0e19\u0e2b\u0e25\u0e31\u0e1a\n" * 40).encode("utf-8")))
write("today_text", "markdown_hidden_line_ends", today(1, "owl", (
    "a `code\nspan` owl\na <b\nclass=\"x\">b</b> owl\na [l](http://x \"ti\ntle\") owl\nnext\n\n"
    "[re f]: http://x\n\"t\"\ntext owl\\\nbreak &#10; owl\n\n> a [l](\n> http://x) owl\n").encode("utf-8")))

# query_engine: flags, first query, second query, answer bits.
queries = [
    (2, "cats or dogs", "cat or cat", b"\x01\x02"),
    (2, "k1 or k2 or k3 or k4", "k1 or k2 or k3 or k4 or k5", b"\xf0\x0f"),
    (0, "not (a or b)", "", b"\x55"),
    (2, "(a or b) and (c)", "a not b", b"\xaa\xff"),
    (3, "order or andes", "Cats  OR Dogs", b"\x00\x01"),
    (2, "new york or boston", "cat or and", b"\x03"),
    (2, "((a)) and not(b or c)", "(()) or )(", b"\x06"),
]
for i, (flags, first, second, bits) in enumerate(queries):
    write("query_engine", f"query_{i}", bytes([flags]) + short(first) + short(second) + bits)

# keywords: focus level, options, history start, transcript lines, draw, messages.
def transmit(focus, options, history, transcript, draw, *messages):
    return bytes([focus - 1, options, history, transcript, draw]) + "\n".join(messages).encode("latin-1")

write("keywords", "plain", transmit(1, 1, 0, 0, 1, "The cats and the dogs", "I like elephants and mice",
                                    "CATS!!", "don't e-mail the caf\xe9"))
write("keywords", "three_terms", transmit(3, 9, 0, 0, 0, "I like elephants and mice", "cat dog bird fish"))
write("keywords", "refused_query", transmit(4, 1, 0, 0, 0, "cat or and not", "the the the"))
write("keywords", "full_history", transmit(2, 0, 99, 199, 2, "glass bus yes dresses", "cats and more cats",
                                           "   ", "second message here"))
write("keywords", "many_words", transmit(1, 6, 0, 0, 0, " ".join(f"w{c}rd" for c in "abcdefghijklmnopqrstuvwxy")))

# composer_text: options, idle ticks, transcript lines, drive, match line (4 bytes, high first),
# query, found keyword, source file, caption shown before, workspace text.
def compose(options, idle, transcript, match, query, keyword, text, caption="", drive="c"):
    return (bytes([options, idle, transcript, ord(drive)]) + struct.pack(">I", match) + short(query)
            + short(keyword) + short("C:\\PETS\\DOG.TXT") + short(caption) + text.encode("latin-1"))

write("composer_text", "worked_example",
      compose(1, 0, 0, 2, "dog", "dog", "He came home. It was late and\r\nthe dog barked. Then all\r\nwent quiet."))
write("composer_text", "term_after_stop",
      compose(4, 11, 0, 1, "dog or late", "dog", "It was late. The dog barked"))
write("composer_text", "long_answer",
      compose(1, 0, 199, 1, "fox", "fox",
              "The quick brown fox " + "jumps over the lazy dog " * 3 + ". More words. " + "x" * 40 + ".\r\n"
              + "a second line. with stops.\r\nthird line"))
write("composer_text", "repeat_and_monologue",
      compose(11, 0, 0, 1, "cat", "cat", "The cat sat.", caption="The cat sat."))
write("composer_text", "interrupted_far_line",
      compose(16 | 32, 0, 0, 0xFFFFFFF0, "cat", "cat", "cat\r\n\r\n\x01\x02cat.\r\n" * 5))

# index_records: length of index.dat (2 bytes, high first), index.dat, then operations
# (code byte and its texts: 0 find, 1 memorize, 2 memorize a file that loads, 3 recall,
# 4 clear used marks, 5 save and load again).
def record(keyword, path, used=0, keyword_length=None, path_length=None):
    k = keyword.encode("latin-1")
    p = path.encode("latin-1")
    kl = len(k) if keyword_length is None else keyword_length
    pl = len(p) if path_length is None else path_length
    return bytes([kl]) + k.ljust(10, b"\0")[:10] + bytes([pl]) + p.ljust(50, b"\0")[:50] + bytes([used])


def index(records, ops, repeat=0):
    data = b"".join(records)
    head = struct.pack(">H", len(data)) + data
    return head + (bytes([repeat]) if data else b"") + ops


sorted_three = [record("cat", "C:\\A.TXT"), record("dog", "C:\\PETS\\DOG.TXT", 1), record("emu", "C:\\E.TXT")]
write("index_records", "sorted_three",
      index(sorted_three, b"\x01" + short("ant") + short("C:\\ANT.TXT") + b"\x00" + short("DOG")
            + b"\x03" + short("cat or dog") + b"\x04\x03" + short("dog") + b"\x05"))
write("index_records", "damaged_lengths",
      index([record("overlong", "x" * 50, 7, 255, 255), record("", "", 0, 11, 51)], b"\x00" + short("overlong")
            + b"\x05\x01" + short("k" * 11) + short("p")))
write("index_records", "empty_index",
      index([], b"\x02" + short("zebra") + b"\x02" + short("ant") + b"\x01" + short("cat") + short("C:\\CAT")
            + b"\x03" + short("zebra or ant") + b"\x05"))
write("index_records", "partial_record", index([record("cat", "C:\\A.TXT") + b"\x03\x01\x02"], b"\x00" + short("cat")))
write("index_records", "full_table",
      index([record("aaa", "C:\\A.TXT")], b"\x01" + short("new") + short("C:\\NEW") + b"\x05", repeat=0xFF))


# zip_documents: flags (bits 0-1: docx, odt, epub; bit 2: the rest is the
# archive), a limit byte, then members: a name byte (an index into the
# target's names, or above them a short name after it) and the content up to 0xFF.
def member(index, content, name=None):
    head = bytes([index]) + (short(name) if name is not None else b"")
    return head + content.encode("utf-8") + b"\xff"


WORD = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
write("zip_documents", "docx", bytes([0, 250]) + member(0,
      f'<w:document {WORD}><w:body><w:p><w:r><w:t xml:space="preserve">The owl </w:t></w:r><w:r><w:tab/>'
      '<w:t>sleeps.</w:t></w:r></w:p><w:p/><w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc>'
      '</w:tr></w:tbl></w:body></w:document>') + member(1,
      f'<w:footnotes {WORD}><w:footnote w:id="1"><w:p><w:r><w:t>A note.</w:t></w:r></w:p></w:footnote></w:footnotes>'))
write("zip_documents", "docx_laughs", bytes([0, 250]) + member(0,
      '<!DOCTYPE w:document [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;"><!ENTITY x SYSTEM "file:///etc/passwd">]>'
      f'<w:document {WORD}><w:body><w:p><w:r><w:t>&b;&x;</w:t></w:r></w:p></w:body></w:document>'))
TEXT = 'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
OFFICE = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
write("zip_documents", "odt", bytes([1, 250]) + member(4, "application/vnd.oasis.opendocument.text") + member(3,
      f'<office:document-content {OFFICE} {TEXT}><office:body><office:text><text:h>Owls</text:h>'
      '<text:p>Three<text:s text:c="3"/>spaces<text:tab/>and<text:line-break/>more'
      '<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>Note.</text:p>'
      '</text:note-body></text:note></text:p></office:text></office:body></office:document-content>'))
write("zip_documents", "epub", bytes([2, 250]) + member(5,
      '<container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
      '<rootfile full-path="OEBPS/content.opf"/></rootfiles></container>') + member(6,
      '<package xmlns="http://www.idpf.org/2007/opf"><manifest>'
      '<item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>'
      '<item id="b" href="Text/b.xhtml#x" media-type="application/xhtml+xml"/>'
      '<item id="c" href="../../etc/passwd" media-type="application/xhtml+xml"/></manifest>'
      '<spine><itemref idref="b"/><itemref idref="c"/><itemref idref="a"/></spine></package>') + member(7,
      '<html><body><h1>One</h1><p>First <b>page</b>.</p><script>no</script></body></html>') + member(8,
      '<html><body><div>Two<br/>lines</div></body></html>'))
write("zip_documents", "truncated_archive", bytes([4, 250]) +
      b"PK\x03\x04\x14\x00\x00\x00\x08\x00" + b"\x00" * 20 + b"word/document.xml")

# html_document: a limit byte, then the page.
write("html_document", "page", bytes([250]) + "<!DOCTYPE html><html><head><title>No</title><style>p{}</style>"
      "</head><body><div><p>The owl\n sleeps <i>by</i> day.</p>Tail<br>after</div><ul><li>One &amp; two</li>"
      "</ul><pre>kept   spaces</pre><script>x()</script></body></html>".encode("utf-8"))
write("html_document", "latin1", bytes([10]) +
      b'<meta charset="windows-1252"><p>Caf\xe9 cr\xe8me \x93quoted\x94</p>')
write("html_document", "unclosed", bytes([250]) + b"<table><tr><td>a<td>b<tr><p>c" * 20)


# pdf_lines: a limit byte, then words: x, y, width, height (each times four
# points), flags (bit 0: a blank follows; bit 1: the page ends), the text up to 0xFF.
def word(x, y, text, flags=1):
    return bytes([x, y, len(text) * 2, 3, flags]) + text.encode("utf-8") + b"\xff"


write("pdf_lines", "two_columns", bytes([250]) + word(18, 16, "The") + word(30, 16, "owl", 0) +
      word(18, 20, "exam-", 0) + word(18, 24, "ined", 0) + word(80, 16, "Right", 0) + word(80, 20, "side", 2) +
      word(18, 16, "Second") + word(40, 16, "page\u00ad", 0) + word(18, 20, "\u00e4nderung", 0))
write("pdf_lines", "empty_pages", bytes([3]) + word(0, 0, "", 2) + word(0, 0, "", 2) + word(1, 1, "x", 0))
