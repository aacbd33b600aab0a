// Link, bookmark and note tools end to end through the official client:
// counted and typed links, bookmark names and ids, notes and their
// read-back, and what a save keeps of them.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const corpus = process.env.VELNOR_CORPUS_DIR ?? path.resolve(here, '../../../shared/corpus');

const withServer = (fn) => withClient('velnor-e2e-links', fn);

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-links-'));
const entry = (file, name) => unzipEntries(fs.readFileSync(file)).get(name)?.toString('utf8');

// A new document whose paragraphs are "Target" and "Links".
async function targetAndLinks(ok, id) {
  await ok('create_document', { doc_id: id });
  await ok('insert_paragraph', { doc_id: id, text: 'Target' });
  await ok('insert_paragraph', { doc_id: id, text: 'Links' });
}

describe('link tools', () => {
  test('counted links are listed in body order; an unknown id is refused', async () => {
    await withServer(async ({ ok, err }) => {
      await targetAndLinks(ok, 'd');
      assert.equal(await ok('insert_hyperlink', { doc_id: 'd', url: 'https://example.com', text: 'Ex' }),
        "Inserted hyperlink 'Ex' -> https://example.com with id 'hyperlink_1'");
      assert.equal(await ok('insert_internal_link', { doc_id: 'd', bookmark_name: 'my_mark', text: 'Go', paragraph_index: 1 }),
        "Inserted internal link 'Go' -> bookmark 'my_mark' with id 'hyperlink_2'");
      assert.equal(await ok('list_hyperlinks', { doc_id: 'd' }),
        'Hyperlinks in document (2):\n[0] (internal) Go -> my_mark\n[1] (external) Ex -> https://example.com\n');
      assert.equal(await err('delete_hyperlink', { doc_id: 'd', hyperlink_id: 'x' }),
        "Error: Invalid format: Hyperlink 'x' not found");
      assert.equal(await ok('update_hyperlink', { doc_id: 'd', hyperlink_id: 'hyperlink_1', url: 'https://e.org' }),
        "Updated hyperlink 'hyperlink_1': url: 'https://e.org'");
    });
  });

  test('bookmark names are normalised, unique, and ids are never reused', async () => {
    await withServer(async ({ ok, err }) => {
      await targetAndLinks(ok, 'b');
      assert.equal(await ok('insert_bookmark', { doc_id: 'b', name: 'my mark', paragraph_index: 0 }),
        "Inserted bookmark 'my mark' with id 1");
      assert.equal(await err('insert_bookmark', { doc_id: 'b', name: 'my-mark' }),
        "Error: Bookmark with name 'my_mark' already exists");
      assert.equal(await ok('list_bookmarks', { doc_id: 'b' }), 'Bookmarks in document (1):\n[0] my_mark\n');
      assert.equal(await err('delete_bookmark', { doc_id: 'b', name: 'my mark' }), "Error: Bookmark 'my mark' not found");
      assert.equal(await ok('delete_bookmark', { doc_id: 'b', name: 'my_mark' }), "Deleted bookmark 'my_mark'");
      assert.equal(await ok('insert_bookmark', { doc_id: 'b', name: 'next' }), "Inserted bookmark 'next' with id 2");
      assert.equal(await err('insert_bookmark', { doc_id: 'b', name: '' }),
        "Error: Invalid bookmark name: ''. Names cannot contain spaces, start with numbers, or exceed 40 characters.");
    });
  });

  test('typed links add the Hyperlink style once and save their targets', async () => {
    const dir = tempDir();
    const file = path.join(dir, 'typed.docx');
    await withServer(async ({ ok, err }) => {
      await targetAndLinks(ok, 't');
      assert.match(await ok('insert_url_hyperlink', { doc_id: 't', paragraph_index: 1, url: 'https://u.example', text: 'U' }),
        /^Inserted URL hyperlink id=hl-[0-9A-F]{8} at paragraph 1$/);
      assert.match(await ok('insert_email_hyperlink',
        { doc_id: 't', paragraph_index: 0, email: 'a@b.c', text: 'Mail', subject: 'Q&A = 1+1' }),
      /^Inserted email hyperlink id=hl-[0-9A-F]{8} \u2192 'a@b\.c' at paragraph 0$/);
      assert.match(await ok('insert_bookmark_hyperlink', { doc_id: 't', paragraph_index: 0, anchor: 'top', text: 'Up' }),
        /^Inserted bookmark hyperlink id=hl-[0-9A-F]{8} \u2192 'top' at paragraph 0$/);
      assert.equal(await err('insert_url_hyperlink', { doc_id: 't', paragraph_index: 2, url: 'u', text: 't' }),
        'Error: Invalid index: 2');
      await ok('save_document', { doc_id: 't', path: file });
    });
    const styles = entry(file, 'word/styles.xml');
    assert.equal(styles.match(/w:styleId="Hyperlink"/g).length, 1);
    const rels = entry(file, 'word/_rels/document.xml.rels');
    assert.match(rels, /Target="mailto:a@b\.c\?subject=Q%26A%20%3D%201%2B1"/);
    assert.match(rels, /Id="rId[1-9]\d\d"[^>]*Target="https:\/\/u\.example"|Target="https:\/\/u\.example"[^>]*Id="rId[1-9]\d\d"/);
  });
});

describe('note tools', () => {
  test('notes are inserted, listed, read back, replaced and refused', async () => {
    await withServer(async ({ ok, err }) => {
      await targetAndLinks(ok, 'n');
      assert.equal(await ok('insert_footnote', { doc_id: 'n', paragraph_index: 0, text: 'First note' }),
        'Inserted footnote 1 at paragraph 0');
      const sixty = 'x'.repeat(50) + 'y'.repeat(10);
      await ok('insert_footnote', { doc_id: 'n', paragraph_index: 1, text: sixty });
      assert.equal(await ok('list_footnotes', { doc_id: 'n' }),
        `Footnotes in document (2):\n[1] First note...\n[2] ${'x'.repeat(50)}...\n`);
      assert.equal(await err('delete_endnote', { doc_id: 'n', endnote_id: 5 }), 'Error: Endnote with id 5 not found');
      assert.equal(await ok('update_footnote', { doc_id: 'n', footnote_id: 1, text: 'New "q"' }), '{"id":1}');
      assert.equal(await ok('get_footnote', { doc_id: 'n', footnote_id: 1 }),
        '{"id":1,"text":"New \\"q\\"","runs":[{"text":"New \\"q\\""}]}');
      assert.match(await ok('list_footnotes', { doc_id: 'n' }), /\n\[1\] New "q"\.\.\.\n/);
      assert.equal(await err('get_footnote', { doc_id: 'n', footnote_id: 9 }), 'Error: footnote not found: 9');
      assert.equal(await err('insert_endnote', { doc_id: 'n', paragraph_index: 9007199254740991, text: 't' }),
        'Error: Invalid paragraph index: 9007199254740991');
    });
  });
});

describe('edited corpus files', () => {
  const cases = [
    { file: 'mammoth__footnotes.docx', footnote: 2 },
    { file: 'openxmlsdk__Hyperlink_-_external.docx' },
    { file: 'docx-rs__bookmark.docx' },
  ];
  for (const c of cases) {
    test(`${c.file} reopens with its links, bookmarks and notes in place`, async (t) => {
      const source = path.join(corpus, 'public', c.file);
      if (!fs.existsSync(source)) { t.skip(`no ${source}`); return; }
      const dir = tempDir();
      const out = path.join(dir, 'out.docx');
      await withServer(async ({ ok }) => {
        // A session writes checkpoints beside its file: open a copy, never the corpus.
        const copy = path.join(dir, c.file);
        fs.copyFileSync(source, copy);
        await ok('open_document', { doc_id: 'c', path: copy });
        await ok('insert_bookmark', { doc_id: 'c', name: 'added mark', paragraph_index: 0 });
        await ok('insert_url_hyperlink', { doc_id: 'c', paragraph_index: 0, url: 'https://added.example', text: 'Added' });
        await ok('insert_internal_link', { doc_id: 'c', bookmark_name: 'added_mark', text: 'Back', paragraph_index: 0 });
        await ok('insert_footnote', { doc_id: 'c', paragraph_index: 0, text: 'Added note' });
        if (c.footnote) await ok('update_footnote', { doc_id: 'c', footnote_id: c.footnote, text: 'Changed' });
        const listings = {};
        for (const tool of ['list_hyperlinks', 'list_bookmarks', 'list_endnotes']) listings[tool] = await ok(tool, { doc_id: 'c' });
        const footnoteIds = [...(await ok('list_footnotes', { doc_id: 'c' })).matchAll(/^\[(\d+)\]/gm)].map((m) => m[1]);
        await ok('save_document', { doc_id: 'c', path: out });

        await ok('open_document', { doc_id: 'r', path: out });
        for (const [tool, listing] of Object.entries(listings)) assert.equal(await ok(tool, { doc_id: 'r' }), listing, tool);
        const reread = await ok('list_footnotes', { doc_id: 'r' });
        assert.deepEqual([...reread.matchAll(/^\[(\d+)\]/gm)].map((m) => m[1]), footnoteIds);
        assert.match(reread, / Added note\.\.\.\n/);
        if (c.footnote) {
          assert.equal(await ok('get_footnote', { doc_id: 'r', footnote_id: c.footnote }),
            `{"id":${c.footnote},"text":"Changed","runs":[{"text":"Changed"}]}`);
        }
      });
    });
  }
});
