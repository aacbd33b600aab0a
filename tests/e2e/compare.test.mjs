// Document comparison end to end through the official client.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';

const withServer = (fn) => withClient('velnor-e2e-compare', fn);

// A new session holding the paragraphs, untracked.
async function documentOf(ok, docId, paragraphs) {
  await ok('create_document', { doc_id: docId });
  await ok('disable_track_changes', { doc_id: docId });
  for (const text of paragraphs) await ok('insert_paragraph', { doc_id: docId, text });
}

const REPORT =
  '=== Document Comparison ===\nBase: a (3 paragraphs, 5 words)\nCompare: b (4 paragraphs, 8 words)\nMode: text\n\n' +
  '--- Summary ---\nUnchanged: 2  Modified: 1  Added: 1  Deleted: 0\n\n--- Differences ---\n\n' +
  '[MODIFIED] A[1] \u2192 B[1] (Normal)\n  - The cat sat\n  + The cat sat down\n\n[ADDED] B[2] (Normal)\n  New line\n';

describe('compare_documents', () => {
  test('reports what changed from the base to the compared document and changes neither', async () => {
    await withServer(async ({ ok }) => {
      await documentOf(ok, 'a', ['Intro', 'The cat sat', 'End']);
      await documentOf(ok, 'b', ['Intro', 'The cat sat down', 'New line', 'End']);
      const state = await ok('get_document_session_state', { doc_id: 'a' });
      const paragraphs = await ok('get_paragraphs', { doc_id: 'b' });
      assert.equal(await ok('compare_documents', { doc_id_a: 'a', doc_id_b: 'b' }), REPORT);
      assert.equal(await ok('get_document_session_state', { doc_id: 'a' }), state);
      assert.equal(await ok('get_paragraphs', { doc_id: 'b' }), paragraphs);
    });
  });

  test('one file opened twice is identical', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-compare-'));
    const file = path.join(dir, 'same.docx');
    await withServer(async ({ ok }) => {
      await documentOf(ok, 'w', ['One paragraph', 'Another one']);
      await ok('save_document', { doc_id: 'w', path: file });
      await ok('open_document', { doc_id: 'x', path: file });
      await ok('open_document', { doc_id: 'y', path: file });
      assert.equal(await ok('compare_documents', { doc_id_a: 'x', doc_id_b: 'y', mode: 'full' }),
        '=== Document Comparison ===\nBase: x (2 paragraphs, 4 words)\nCompare: y (2 paragraphs, 4 words)\n' +
        'Mode: full\n\nDocuments are identical.');
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('refusals carry the error mark', async () => {
    await withServer(async ({ ok, err }) => {
      await documentOf(ok, 'a', ['Intro']);
      await ok('create_document', { doc_id: 'empty' });
      assert.equal(await err('compare_documents', { doc_id_a: 'a', doc_id_b: 'a' }),
        'Error: doc_id_a and doc_id_b must be different documents.');
      assert.equal(await err('compare_documents', { doc_id_a: 'a', doc_id_b: 'nope' }), 'Error: Document not found: nope');
      assert.equal(await err('compare_documents', { doc_id_a: 'a' }), 'Error: Missing required parameter: doc_id_b');
      assert.match(await err('compare_documents', { doc_id_a: 'a', doc_id_b: 'empty', full_text: false }),
        /^Error: Invalid parameter 'full_text': removed in this release/);
      assert.equal(await ok('compare_documents', { doc_id_a: 'a', doc_id_b: 'empty' }),
        'Compare document (empty) has no paragraphs.');
    });
  });
});
