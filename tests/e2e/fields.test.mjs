// Field, table of contents, form field and caption tools end to end through
// the official client: replies, the saved XML, and refusals that change
// nothing.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const withServer = (fn) => withClient('velnor-e2e-fields', fn);

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-fields-'));

// word/document.xml of the session saved to a fresh file.
async function savedBody(ok, docId, dir, name) {
  const file = path.join(dir, name);
  await ok('save_document', { doc_id: docId, path: file });
  return { file, xml: unzipEntries(fs.readFileSync(file)).get('word/document.xml').toString('utf8') };
}

describe('field tools', () => {
  test('an IF field is escaped in the saved part, which reopens', async () => {
    const dir = tempDir();
    await withServer(async ({ ok }) => {
      await ok('create_document', { doc_id: 'f' });
      await ok('insert_paragraph', { doc_id: 'f', text: 'P' });
      assert.equal(
        await ok('insert_if_field', {
          doc_id: 'f', paragraph_index: 0, left_operand: 'a', operator: '<', right_operand: 'b',
          true_text: 'T&', false_text: 'F',
        }),
        'Inserted IF field at paragraph 0: IF a < b');
      const { file, xml } = await savedBody(ok, 'f', dir, 'if.docx');
      assert.ok(xml.includes('<w:instrText xml:space="preserve"> IF "a" &lt; "b" "T&amp;" "F" </w:instrText>'), xml);
      await ok('open_document', { doc_id: 'r', path: file });
      assert.match(await ok('get_paragraphs', { doc_id: 'r' }), /\[0\] \(Normal\) P/);
    });
  });

  test('a dropdown keeps its string options; a form field reaches a paragraph inside a block control', async () => {
    const dir = tempDir();
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'f' });
      await ok('insert_paragraph', { doc_id: 'f', text: 'P' });
      assert.equal(
        await ok('insert_dropdown', { doc_id: 'f', paragraph_index: 0, name: 'd', options: ['x', 1, 'y'], selected_index: 7 }),
        "Inserted dropdown 'd' with 2 options at paragraph 0");
      // The table of contents is a block content control; read again, its
      // paragraph is the first one listed.
      await ok('insert_toc', { doc_id: 'f' });
      const { file } = await savedBody(ok, 'f', dir, 'toc.docx');
      await ok('open_document', { doc_id: 'r', path: file });
      assert.equal(await ok('insert_checkbox', { doc_id: 'r', paragraph_index: 0, name: 'inside', checked: true }),
        "Inserted checkbox 'inside' (checked: true) at paragraph 0");
      assert.equal(await err('insert_checkbox', { doc_id: 'r', paragraph_index: 2, name: 'past' }), 'Error: Invalid index: 2');
      const { xml } = await savedBody(ok, 'r', dir, 'checked.docx');
      const toc = xml.indexOf('<w:docPartGallery w:val="Table of Contents"/>');
      const box = xml.indexOf('<w:alias w:val="inside"/>');
      const tocEnd = xml.indexOf('</w:sdtContent></w:sdt>', toc);
      assert.ok(toc >= 0 && box > toc && box < tocEnd, xml);
      assert.ok(!xml.includes('<w:alias w:val="past"/>'));
    });
  });

  test('insert_toc puts a body block first and refuses an inverted range', async () => {
    const dir = tempDir();
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'f' });
      await ok('insert_paragraph', { doc_id: 'f', text: 'P' });
      assert.equal(await ok('insert_toc', { doc_id: 'f' }), 'Inserted table of contents (heading levels 1-3)');
      assert.equal(await ok('insert_toc', { doc_id: 'f', heading_levels: '2-4', index: 5 }),
        'Inserted table of contents (heading levels 2-4)');
      const before = await ok('get_paragraphs', { doc_id: 'f' });
      assert.match(await err('insert_toc', { doc_id: 'f', min_level: 3, max_level: 1 }), /^Error: insert_toc: /);
      assert.equal(await ok('get_paragraphs', { doc_id: 'f' }), before);
      const { xml } = await savedBody(ok, 'f', dir, 'toc.docx');
      assert.ok(xml.includes('<w:body><w:sdt>') || /<w:body>\s*<w:sdt>/.test(xml), xml.slice(0, 600));
      assert.ok(!/<w:p\b[^>]*>(?:(?!<\/w:p>).)*<w:sdtPr>\s*<w:docPartObj>/s.test(xml), 'a table of contents inside w:p');
      assert.ok(xml.includes('TOC \\o "2-4"'));
    });
  });
});

describe('caption tools', () => {
  test('captions are inserted, renumbered, listed and refused by label', async () => {
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'cap' });
      await ok('insert_paragraph', { doc_id: 'cap', text: 'Img' });
      assert.equal(await ok('insert_caption', { doc_id: 'cap', label: 'Figure', caption_text: 'Overview', paragraph_index: 0 }),
        "Caption inserted: 'Figure' with real SEQ field");
      await ok('insert_caption', { doc_id: 'cap', label: 'Figure', caption_text: 'Second', paragraph_index: 1 });
      assert.equal(await ok('update_all_fields', { doc_id: 'cap' }),
        'update_all_fields completed. Updated 2 SEQ field(s) in body:\n  Figure: 2\n');
      assert.equal(await ok('list_captions', { doc_id: 'cap' }),
        "Captions in 'cap' (2 total):\n  [0] Figure 1 \u2014 Overview (para 1)\n  [1] Figure 2 \u2014 Second (para 2)\n");
      assert.equal(await err('insert_caption', { doc_id: 'cap', label: 'figure', paragraph_index: 0 }),
        "Error: insert_caption: Invalid label 'figure'. Valid options: Figure, Table, Equation, 圖, 表, 公式");
      // A JavaScript number cannot hold 2^63 - 1; what the client sends is
      // 2^63, past the 64-bit range, so no anchor came.
      assert.match(await err('insert_caption', { doc_id: 'cap', label: 'Figure', paragraph_index: 9223372036854775807 }),
        /^Error: insert_caption: at least one anchor required/);
      assert.match(await ok('list_captions', { doc_id: 'cap' }), /\(2 total\)/);
    });
  });

  test('wrap_caption_seq refuses bad patterns and skips what it wrapped', async () => {
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'w' });
      await ok('insert_paragraph', { doc_id: 'w', text: 'Figure 1. Alpha' });
      await ok('insert_paragraph', { doc_id: 'w', text: 'Figure 2. Beta' });
      const wrap = (pattern) => ({ doc_id: 'w', pattern, sequence_name: 'Figure' });
      assert.equal(await err('wrap_caption_seq', wrap('(Figure) (\\d+)')),
        'Error: wrap_caption_seq: pattern must contain exactly one capture group, got 2');
      assert.equal(await err('wrap_caption_seq', wrap('Figure (\\d+')),
        'Error: wrap_caption_seq: pattern failed to compile: U_REGEX_MISMATCHED_PAREN');
      const first = JSON.parse(await ok('wrap_caption_seq', wrap('Figure (\\d+)\\.')));
      assert.equal(first.fields_inserted, 2);
      const second = JSON.parse(await ok('wrap_caption_seq', wrap('Figure (\\d+)\\.')));
      assert.equal(second.fields_inserted, 0);
      assert.deepEqual(second.skipped.map((s) => s.reason), ['already wraps SEQ Figure', 'already wraps SEQ Figure']);
    });
  });
});
