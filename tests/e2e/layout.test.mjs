// Page layout end to end through the official client: page setup, sections,
// breaks, headers and footers, paragraph layout, the theme part and the
// header and footer parts, each checked in its reply and in the saved package.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const corpus = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../shared/corpus/public');
const haveCorpus = fs.existsSync(corpus);
const THEMED = 'mammoth__strikethrough.docx'; // theme: accent1 4F81BD, dk1 a system colour
const HEADED = 'docx-rs__header_footer.docx'; // header1.xml as rId2, footer1.xml as rId3

// The shared client, with `failsCleanly` besides: a failure leaves the
// session as it was, same state, same sections.
const withServer = (fn) =>
  withClient('velnor-e2e-layout', async (helpers) => {
    const { ok, err } = helpers;
    const failsCleanly = async (docId, name, args) => {
      const state = await ok('get_document_session_state', { doc_id: docId });
      const sections = await ok('get_all_sections', { doc_id: docId });
      const text = await err(name, args);
      assert.equal(await ok('get_document_session_state', { doc_id: docId }), state);
      assert.equal(await ok('get_all_sections', { doc_id: docId }), sections);
      return text;
    };
    await fn({ ...helpers, failsCleanly });
  });

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-layout-'));

function copyCorpus(name, dir) {
  const target = path.join(dir, name);
  fs.copyFileSync(path.join(corpus, name), target);
  fs.chmodSync(target, 0o644);
  return target;
}

// The saved package's entries as text.
async function savedEntries(ok, docId, dir, name = `${docId}.docx`) {
  const target = path.join(dir, name);
  await ok('save_document', { doc_id: docId, path: target });
  const entries = unzipEntries(fs.readFileSync(target));
  return { target, text: (entry) => entries.get(entry)?.toString('utf8') };
}

const count = (text, needle) => text.split(needle).length - 1;

test('page setup, sections and breaks', async () => {
  const dir = tempDir();
  await withServer(async ({ ok, failsCleanly }) => {
    await ok('create_document', { doc_id: 'p' });
    assert.equal(await ok('set_page_size', { doc_id: 'p', size: 'A4' }),
      'Set page size to A4 (8.268055555555556" x 11.693055555555556")');

    await ok('create_document', { doc_id: 'q' });
    assert.equal(await ok('set_page_orientation', { doc_id: 'q', orientation: 'landscape' }),
      'Set page orientation to landscape');
    assert.equal(await ok('get_section_properties', { doc_id: 'q' }),
      'Section Properties:\n- Page Size: Custom (11.0" x 8.5") (11.0" x 8.5")\n- Orientation: landscape\n' +
      '- Margins: Normal\n  - Top: 1440 twips\n  - Bottom: 1440 twips\n  - Left: 1440 twips\n' +
      '  - Right: 1440 twips\n- Columns: 1');

    assert.equal(await ok('set_columns', { doc_id: 'q', columns: 3, space: 360, separator: true }),
      'Set document to 3 column(s) (space: 360 twips, with separator line)');

    assert.equal(await failsCleanly('q', 'set_section_vertical_alignment',
      { doc_id: 'q', section_index: 1, alignment: 'center' }), '{ "error": "out_of_bounds", "section_index": 1 }');
    assert.equal(await ok('set_section_vertical_alignment', { doc_id: 'q', section_index: 0, alignment: 'center' }),
      'Set vertical_alignment=center on section 0');

    await ok('insert_paragraph', { doc_id: 'q', text: 'left column' });
    assert.equal(await ok('insert_column_break', { doc_id: 'q', paragraph_index: 0 }),
      'Inserted column break after paragraph 0');

    const saved = await savedEntries(ok, 'q', dir);
    const documentXML = saved.text('word/document.xml');
    assert.equal(count(documentXML, '<w:cols'), 1, documentXML);
    assert.match(documentXML, /<w:cols w:space="360" w:num="3" w:sep="1"\/>/);
    assert.match(documentXML, /<w:p><w:r><w:br w:type="column"\/><\/w:r><\/w:p>/);
    assert.match(documentXML, /<w:vAlign w:val="center"\/>/);
  });
});

test('headers, footers and their links', async () => {
  const dir = tempDir();
  await withServer(async ({ ok, err, failsCleanly }) => {
    await ok('create_document', { doc_id: 'h' });
    const added = await ok('add_header', { doc_id: 'h', text: 'Top' });
    const header = /^Added header with id '(rId\d+)' \(type: default\)$/.exec(added);
    assert.ok(header, added);
    const page = await ok('insert_page_number', { doc_id: 'h', format: '第#頁', alignment: 'left' });
    const footer = /^Inserted page number in footer '(rId\d+)' with format '第#頁'$/.exec(page);
    assert.ok(footer, page);
    assert.notEqual(footer[1], header[1]);

    // A header never saved reads as the session holds it.
    const got = JSON.parse(await ok('get_header', { doc_id: 'h', header_id: header[1] }));
    assert.equal(got.text, 'Top');
    assert.match(got.xml, /^<\?xml [\s\S]*<w:hdr [\s\S]*>Top<\/w:t>/);
    assert.equal(got.watermark, null);

    // The section takes the copy; the header it showed, named by no section
    // now, goes.
    assert.equal(await ok('unlink_section_header_from_previous', { doc_id: 'h', section_index: 0, type: 'default' }),
      'Unlinked section 0 header type=default \u2014 cloned to header2.xml');
    assert.equal(await err('get_header', { doc_id: 'h', header_id: header[1] }), `Error: header not found: ${header[1]}`);
    assert.equal(await failsCleanly('h', 'link_section_header_to_previous',
      { doc_id: 'h', section_index: 0, type: 'default' }),
    '{ "error": "out_of_bounds", "section_index": 0, "detail": "must be >= 1" }');
    const saved = await savedEntries(ok, 'h', dir);
    const footerXML = [...Array(3).keys()].map((n) => saved.text(`word/footer${n + 1}.xml`)).find((x) => x);
    // The number stands where it was asked to (alignment left).
    assert.match(footerXML, /<w:jc w:val="left"\/>/);
    assert.match(footerXML, /第/);
  });

  if (!haveCorpus) return;
  await withServer(async ({ ok, err }) => {
    const file = copyCorpus(HEADED, dir);
    await ok('open_document', { path: file, doc_id: 'o' });
    assert.equal(await ok('enable_even_odd_headers', { doc_id: 'o', enabled: true }), 'Set even_and_odd_headers=true');
    assert.equal(await ok('delete_header', { doc_id: 'o', header_id: 'rId2' }), 'Deleted header rId2 (header1.xml)');
    assert.equal(await err('delete_header', { doc_id: 'o', header_id: 'rId2' }), 'Error: header not found: rId2');

    const saved = await savedEntries(ok, 'o', dir, 'deleted.docx');
    const settings = saved.text('word/settings.xml');
    assert.match(settings, /<w:evenAndOddHeaders\/>/);
    const before = unzipEntries(fs.readFileSync(path.join(corpus, HEADED))).get('word/settings.xml').toString('utf8');
    for (const element of before.match(/<w:[A-Za-z]+/g)) assert.ok(settings.includes(element), element);
    assert.doesNotMatch(saved.text('word/document.xml'), /headerReference/);
    assert.doesNotMatch(saved.text('word/_rels/document.xml.rels'), /header1\.xml|"rId2"/);
    assert.doesNotMatch(saved.text('[Content_Types].xml'), /header1\.xml/);
    assert.equal(saved.text('word/header1.xml'), undefined);

    await ok('open_document', { path: saved.target, doc_id: 'again' });
    assert.equal(await ok('list_headers', { doc_id: 'again' }), '[]');
  });
});

test('paragraph layout: symbols', async () => {
  await withServer(async ({ ok, failsCleanly }) => {
    await ok('create_document', { doc_id: 's' });
    await ok('insert_paragraph', { doc_id: 's', text: 'bullet' });
    assert.equal(await ok('insert_symbol', { doc_id: 's', paragraph_index: 0, char: 'f0a7', font: 'Wingdings' }),
      "Inserted symbol (U+F0A7) using font 'Wingdings' at end of paragraph 0");
    for (const char of ['0x41', '-1', 'D800', '110000', '1']) {
      assert.equal(await failsCleanly('s', 'insert_symbol', { doc_id: 's', paragraph_index: 0, char }),
        `Error: Invalid character code '${char}'. Use hexadecimal format (e.g., F020).`);
    }
  });
});

test('theme of an opened document', { skip: !haveCorpus }, async () => {
  const dir = tempDir();
  await withServer(async ({ ok, err }) => {
    await ok('open_document', { path: copyCorpus(THEMED, dir), doc_id: 't' });
    const before = unzipEntries(fs.readFileSync(path.join(corpus, THEMED))).get('word/theme/theme1.xml').toString('utf8');
    assert.equal(await ok('update_theme_color', { doc_id: 't', slot: 'accent1', hex: '5b9bd5' }),
      "Theme color slot 'accent1' updated to 5B9BD5");
    assert.equal(await ok('update_theme_color', { doc_id: 't', slot: 'dk1', hex: '112233' }),
      "Theme color slot 'dk1' updated to 112233");
    assert.equal(await err('update_theme_color', { doc_id: 't', slot: 'accent1', hex: '#5B9BD5' }),
      "Error: hex must be 6 hexadecimal characters (got '#5B9BD5')");
    assert.match(await ok('get_theme', { doc_id: 't' }), /"accent1":"5B9BD5"/);

    const theme = (await savedEntries(ok, 't', dir)).text('word/theme/theme1.xml');
    const dk1 = /<a:dk1>[\s\S]*?<\/a:dk1>/;
    assert.equal(dk1.exec(theme)[0], '<a:dk1><a:srgbClr val="112233"/></a:dk1>');
    // Apart from the two slots the part is as it was.
    const strip = (t) => t.replace(dk1, '').replace(/<a:accent1>[\s\S]*?<\/a:accent1>/, '');
    assert.equal(strip(theme), strip(before));

    await ok('create_document', { doc_id: 'n' });
    assert.equal(await err('update_theme_color', { doc_id: 'n', slot: 'accent1', hex: '5b9bd5' }), 'Error: no theme part');
  });
});
