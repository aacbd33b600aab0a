// Review reports, the people and web-settings parts, and the cross-reference
// and index tools end to end through the official client.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const withServer = (fn) => withClient('velnor-e2e-reports', fn);

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-reports-'));
const entry = (file, name) => unzipEntries(fs.readFileSync(file)).get(name)?.toString('utf8');

// A saved one-paragraph document, open again as `id`.
async function savedDocument({ ok }, dir, id, text = 'Body') {
  const file = path.join(dir, `${id}.docx`);
  await ok('create_document', { doc_id: `${id}-new` });
  await ok('insert_paragraph', { doc_id: `${id}-new`, text });
  await ok('save_document', { doc_id: `${id}-new`, path: file });
  await ok('close_document', { doc_id: `${id}-new` });
  await ok('open_document', { doc_id: id, path: file });
  return file;
}

// The pairwise reports come from the comparison engine of compare_documents,
// which is wired into the timeline where that engine lives.
test('the change timeline of two saved versions', async () => {
  const dir = tempDir();
  await withServer(async (s) => {
    const v1 = await savedDocument(s, dir, 'one', 'The cat sat');
    const v2 = await savedDocument(s, dir, 'two', 'The cat sat down');
    const reply = await s.ok('compare_documents_markdown', {
      documents: [{ path: v1, label: 'v1' }, { path: v2, label: 'v2' }],
    });
    assert.ok(reply.startsWith('# Manuscript Change Timeline\n\n## Versions\n\n| \\# | Label | Revisions | Comments | Words |\n|---|---|---|---|---|\n| 1 | v1 | 0 | 0 |'), reply);
    assert.ok(reply.includes('### v1 → v2\n\n```diff\n=== Document Comparison ==='), reply);
    assert.ok(reply.endsWith('\n\n```\n'), reply);
    assert.equal(await s.err('compare_documents_markdown', { documents: [{ path: v1, label: 'v1' }] }),
      "Error: Invalid parameter 'documents': at least 2 documents required for a timeline; got 1");
  });
});

test('comment threads and revision summary reports', async () => {
  await withServer(async ({ ok }) => {
    await ok('create_document', { doc_id: 'c' });
    await ok('insert_paragraph', { doc_id: 'c', text: 'teh cat' });
    await ok('insert_comment', { doc_id: 'c', paragraph_index: 0, text: 'Typo here', author: 'a' });
    await ok('reply_to_comment', { doc_id: 'c', parent_comment_id: 1, text: 'Old: teh cat\nthe cat', author: 'Bob' });
    assert.equal(await ok('export_comment_threads_markdown', {
      doc_id: 'c', format: 'narrative', detect_old_pattern: true, author_aliases: { a: 'Ann' },
    }), '# Comment Threads\n\nThread \\#1 (paragraph 0): Ann wrote: "Typo here". 1 reply: Bob replied \\[Old: teh cat\\] with "the cat". (Thread open.)\n');
    await ok('create_document', { doc_id: 's' });
    assert.equal(await ok('export_revision_summary_markdown', { doc_id: 's' }),
      '# s — Revision Summary\n\n## Stats\n\n- Revisions: 0\n- Comments: 0\n');
  });
});

test('people and web settings survive save and reopen', async () => {
  const dir = tempDir();
  await withServer(async (s) => {
    const { ok, err } = s;
    await ok('create_document', { doc_id: 'n' });
    assert.equal(await err('add_person', { doc_id: 'n', display_name: 'A' }),
      'Error: Parse error: 文件無 preserved archive (initializer-built doc)');
    const file = await savedDocument(s, dir, 'p');
    assert.equal(await ok('add_person', { doc_id: 'p', display_name: 'A&B' }), '{"person_id":"A&B"}');
    assert.equal(await ok('add_person', { doc_id: 'p', display_name: 'A&B' }), '{"person_id":"A&B_2"}');
    assert.ok((await ok('list_people', { doc_id: 'p' })).startsWith(
      '[{"person_id":"A&B","display_name_id":"A&B","display_name":"A&B","email":null,"color":null,"provider_id":"None"},'));
    assert.equal(await err('update_person', { doc_id: 'p', person_id: 'zz' }), 'Error: person_id not found: zz');
    assert.equal(await ok('update_web_settings', { doc_id: 'p', allow_png: true }), 'Web settings updated');
    const flags = '{"optimize_for_browser":false,"rely_on_vml":false,"allow_png":true,"do_not_save_as_single_file":false}';
    assert.equal(await ok('get_web_settings', { doc_id: 'p' }), flags);
    await ok('save_document', { doc_id: 'p', path: file });
    await ok('close_document', { doc_id: 'p' });
    await ok('open_document', { doc_id: 'q', path: file });
    assert.ok((await ok('list_people', { doc_id: 'q' })).includes('"person_id":"A&B_2"'));
    assert.equal(await ok('get_web_settings', { doc_id: 'q' }), flags);
    assert.match(entry(file, 'word/_rels/document.xml.rels'), /relationships\/people" Target="people.xml"/);
    assert.match(entry(file, '[Content_Types].xml'), /PartName="\/word\/webSettings.xml"/);
  });
});

test('index, table of figures and cross-reference fields', async () => {
  const dir = tempDir();
  await withServer(async (s) => {
    const { ok, err } = s;
    const file = await savedDocument(s, dir, 'f');
    assert.equal(await ok('insert_index', { doc_id: 'f', paragraph_index: 0, columns: 9 }),
      'Index inserted at paragraph 0 (4 columns, right-aligned page numbers, tab leader: dot)');
    assert.equal(await err('insert_table_of_figures', { doc_id: 'f', paragraph_index: 0, caption_label: 'figure' }),
      'Error: Invalid caption label. Valid options: Figure, Table, Equation');
    await ok('insert_table_of_figures', { doc_id: 'f', paragraph_index: 0, caption_label: 'Figure' });
    // A reference names what the document holds: a bookmark that is not there is refused.
    assert.equal(await err('insert_cross_reference', {
      doc_id: 'f', paragraph_index: 0, reference_type: 'bookmark', reference_target: 'm',
    }), "Error: Invalid parameter 'reference_target': no bookmark is named 'm'");
    await ok('insert_bookmark', { doc_id: 'f', name: 'm', paragraph_index: 0 });
    assert.equal(await ok('insert_cross_reference', {
      doc_id: 'f', paragraph_index: 0, reference_type: 'bookmark', reference_target: 'm',
    }), 'Cross-reference inserted at paragraph 0 (type: bookmark, target: m, format: full, hyperlinked)');
    assert.equal(await err('insert_index_entry', { doc_id: 'f', paragraph_index: 9, main_entry: 'x' }),
      'Error: Invalid index: 9');
    await ok('save_document', { doc_id: 'f', path: file });
    await ok('open_document', { doc_id: 'g', path: file });
    await ok('insert_paragraph', { doc_id: 'g', text: 'again' });
    await ok('save_document', { doc_id: 'g', path: file });
    const xml = entry(file, 'word/document.xml');
    for (const field of [' REF m \\h ', ' INDEX \\c "4" ', ' TOC \\c "Figure" ']) {
      assert.ok(xml.includes(`<w:instrText xml:space="preserve">${field}</w:instrText>`), field);
    }
  });
});
