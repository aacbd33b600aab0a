// Formatting, search, replace and tracked text edits end to end through the
// official client: the exact replies, and what a save writes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const corpus = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../shared/corpus/public');
const haveCorpus = fs.existsSync(corpus);

const withServer = (fn) => withClient('velnor-e2e-editing', fn);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-editing-'));
let made = 0;

// A .docx holding the paragraphs, written by the server itself.
async function makeDocx(ok, paragraphs) {
  const file = path.join(dir, `doc-${made++}.docx`);
  const id = `maker-${made}`;
  await ok('create_document', { doc_id: id });
  for (const text of paragraphs) await ok('insert_paragraph', { doc_id: id, text });
  await ok('save_document', { doc_id: id, path: file });
  await ok('close_document', { doc_id: id });
  return file;
}

// The w:p elements of the saved main part, in order.
function savedParagraphs(file) {
  const xml = unzipEntries(fs.readFileSync(file)).get('word/document.xml').toString('utf8');
  return xml.match(/<w:p[ >][\s\S]*?<\/w:p>/g) ?? [];
}

const NOT_TRACKING = 'Error: track_changes_not_enabled \u2014 call enable_track_changes first';

describe('formatting tools', () => {
  test('format_text and set_paragraph_format, plain and tracked', async () => {
    await withServer(async ({ ok, err }) => {
      const file = await makeDocx(ok, ['Hello world', 'Second', 'Third']);
      await ok('open_document', { path: file, doc_id: 'plain' });
      assert.equal(await ok('format_text', { doc_id: 'plain', paragraph_index: 0, bold: true }),
        'Applied formatting to paragraph 0');
      assert.equal(await err('format_text', { doc_id: 'plain', paragraph_index: 0, bold: true, as_revision: true }),
        NOT_TRACKING);
      assert.equal(await ok('set_paragraph_format', { doc_id: 'plain', paragraph_index: 1, line_spacing: 1.5 }),
        'Applied paragraph format to index 1');
      // A whole number arrives as an integer: no multiple, nothing stored.
      assert.equal(await ok('set_paragraph_format', { doc_id: 'plain', paragraph_index: 2, line_spacing: 2 }),
        'Applied paragraph format to index 2');
      const saved = path.join(dir, 'formatted.docx');
      await ok('save_document', { doc_id: 'plain', path: saved });
      const paragraphs = savedParagraphs(saved);
      assert.match(paragraphs[0], /<w:b\/>/);
      assert.match(paragraphs[1], /w:line="360"/);
      assert.doesNotMatch(paragraphs[2], /w:spacing/);

      await ok('open_document', { path: file, doc_id: 'tracked', track_changes: true });
      assert.equal(await ok('format_text', { doc_id: 'tracked', paragraph_index: 0, bold: true, as_revision: true }),
        'Applied formatting to paragraph 0 run 0 as revision 1');
    });
  });
});

describe('search tools', () => {
  test('characters are grapheme clusters and canonical equivalents match', async () => {
    await withServer(async ({ ok }) => {
      const file = await makeDocx(ok, ['e\u0301\u{1F44D}\u{1F3FD}x']);
      await ok('open_document', { path: file, doc_id: 's' });
      assert.equal(await ok('search_text', { doc_id: 's', query: 'x' }),
        "Found 1 match(es) for 'x':\n- Paragraph 0, position 2: \"x\"\n");
      assert.equal(await ok('search_text', { doc_id: 's', query: '\u00e9' }),
        "Found 1 match(es) for '\u00e9':\n- Paragraph 0, position 0: \"e\u0301\"\n");
      assert.equal(await ok('search_text', { source_path: file, query: 'X' }),
        "Found 1 match(es) for 'X':\n- Paragraph 0, position 2: \"x\"\n");
      assert.equal(await ok('search_text_batch', { doc_id: 'nope', queries: ['x', 5, {}] }),
        "\n=== [0] query='x' ERROR: documentNotFound(\"nope\") ===\n" +
        "\n=== [1] FAIL: query must be string or object ===\n" +
        "\n=== [2] FAIL: missing 'query' field ===\n");
    });
  });
});

describe('replace tools', () => {
  test('patterns, refusals and batches', async () => {
    await withServer(async ({ ok, err }) => {
      const file = await makeDocx(ok, ['ab-cd', 'a'.repeat(40) + '!']);
      await ok('open_document', { path: file, doc_id: 'r' });
      assert.equal(await ok('replace_text', { doc_id: 'r', find: '(\\w+)-(\\w+)', replace: '$2-$1', regex: true }),
        "Replaced 1 occurrence(s) of '(\\w+)-(\\w+)' with '$2-$1'");
      assert.equal(await ok('search_text', { doc_id: 'r', query: 'cd-ab' }),
        "Found 1 match(es) for 'cd-ab':\n- Paragraph 0, position 0: \"cd-ab\"\n");
      assert.equal(await err('replace_text', { doc_id: 'r', find: '(', replace: 'x', regex: true }),
        "Error: invalid regex pattern '('");
      // A pattern that backtracks without end is stopped by its time limit, and says so.
      assert.equal(await err('replace_text', { doc_id: 'r', find: '(a+)+$', replace: 'x', regex: true }),
        "Error: regex pattern '(a+)+$' ran out of time");
      assert.match(await ok('search_text', { doc_id: 'r', query: 'aaaa!' }), /^Found 1 match/);
      assert.equal(await ok('replace_text_batch', {
        doc_id: 'r', stop_on_first_failure: true,
        replacements: [{ find: 'cd', replace: 'q' }, { find: 'q', replace: 'z' }, { find: 'zz' }, { find: 'z', replace: 'y' }],
      }),
      "Replace batch: 2 applied, 1 failed\n\nDetails:\n  [0] 'cd' \u2192 1 replaced\n  [1] 'q' \u2192 1 replaced\n" +
        "  [2] FAIL: missing 'replace' field\n");
      assert.match(await ok('search_text', { doc_id: 'r', query: 'z-ab' }), /^Found 1 match/);
    });
  });

  test('a text split over differently formatted runs is replaced', { skip: haveCorpus ? false : 'no corpus' }, async () => {
    await withServer(async ({ ok }) => {
      const file = path.join(dir, 'strike.docx');
      fs.copyFileSync(path.join(corpus, 'mammoth__strikethrough.docx'), file);
      fs.chmodSync(file, 0o644);
      await ok('open_document', { path: file, doc_id: 'm' });
      assert.equal(await ok('replace_text', { doc_id: 'm', find: 'Salmon Sold', replace: 'Trout Sold' }),
        "Replaced 1 occurrence(s) of 'Salmon Sold' with 'Trout Sold'");
      const saved = path.join(dir, 'strike-saved.docx');
      await ok('save_document', { doc_id: 'm', path: saved });
      const [paragraph] = savedParagraphs(saved);
      const texts = [...paragraph.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]).join('').replaceAll('&apos;', "'");
      assert.equal(texts, "Today's Special: Trout Sold out");
      assert.match(paragraph, /<w:strike\/>/);
    });
  });
});

describe('tracked text edit tools', () => {
  test('insert, delete and move write revisions that reopen', async () => {
    await withServer(async ({ ok, err }) => {
      const file = await makeDocx(ok, ['Hello world', 'Second line']);
      await ok('open_document', { path: file, doc_id: 't', track_changes: true });
      assert.equal(await ok('insert_text_as_revision', { doc_id: 't', paragraph_index: 0, position: 11, text: '!' }),
        'Inserted text as revision id 1');
      assert.equal(await err('insert_text_as_revision', { doc_id: 't', paragraph_index: 0, position: 13, text: '!' }),
        'Error: Invalid index: 13');
      assert.equal(await ok('move_text_as_revision', {
        doc_id: 't', from_paragraph_index: 0, from_start: 0, from_end: 5, to_paragraph_index: 1, to_position: 0,
      }), 'Moved text as revisions: from_id=2 to_id=3');
      assert.equal(await ok('delete_text_as_revision', { doc_id: 't', paragraph_index: 1, start: 11, end: 16 }),
        'Deleted text as revision id 4');
      const saved = path.join(dir, 'tracked.docx');
      await ok('save_document', { doc_id: 't', path: saved });
      const xml = savedParagraphs(saved).join('');
      for (const tag of ['<w:ins ', '<w:del ', '<w:moveFrom ', '<w:moveTo ', '<w:delText']) {
        assert.ok(xml.includes(tag), `${tag} in ${xml}`);
      }
      await ok('open_document', { path: saved, doc_id: 'again', track_changes: true });
      assert.equal(await ok('insert_text_as_revision', { doc_id: 'again', paragraph_index: 1, position: 0, text: '>' }),
        'Inserted text as revision id 5');
    });
  });
});
