// Comments, comment threads and tracked changes end to end through the
// official client.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';

const corpus = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../shared/corpus/public');
const haveCorpus = fs.existsSync(corpus);
// One paragraph with one tracked insertion by "eng-dept".
const INSERTION = 'pandoc-golden__track_changes_insertion.docx';

const withServer = (fn) => withClient('velnor-e2e-review', fn);

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-review-'));

const FULL_TEXT_REFUSAL =
  "Error: Invalid parameter 'full_text': removed in this release; use 'summarize' (inverted default \u2014 " +
  'pass summarize: true to enable elision; omit for complete text)';

describe('comments', () => {
  test('comment, reply, resolve and the thread views, kept through save and reopen', async () => {
    const dir = tempDir();
    const file = path.join(dir, 'threads.docx');
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'c' });
      await ok('insert_paragraph', { doc_id: 'c', text: 'Alpha' });
      await ok('insert_paragraph', { doc_id: 'c', text: 'Beta' });
      assert.equal(await ok('insert_comment', { doc_id: 'c', text: 'Fix "this"', author: 'Ann', paragraph_index: 1 }),
        "Inserted comment with id 1 by 'Ann'");
      assert.equal(await ok('reply_to_comment', { doc_id: 'c', comment_id: 1, reply_text: 'Done' }),
        'Added reply to comment 1 by User (reply ID: 2)');
      assert.equal(await ok('resolve_comment', { doc_id: 'c', comment_id: 1 }), 'Comment 1 resolved');
      assert.equal(await ok('get_comment_thread', { doc_id: 'c', root_comment_id: 1 }),
        '{"comment_id":1,"author":"Ann","text":"Fix \\"this\\"","replies":' +
        '[{"comment_id":2,"author":"User","text":"Done","replies":[]}]}');
      const threads = await ok('list_comment_threads', { doc_id: 'c' });
      const parsed = JSON.parse(threads);
      assert.equal(parsed.length, 1);
      assert.equal(parsed[0].root_comment_id, 1);
      assert.deepEqual(parsed[0].replies, [2]);
      assert.equal(parsed[0].resolved, true);
      assert.match(parsed[0].durable_id, /^[0-9A-F]{8}$/);
      assert.equal(await err('insert_comment', { doc_id: 'c', text: 'x', author: 'Ann', paragraph_index: 2 }),
        'Error: Invalid paragraph index: 2');

      await ok('save_document', { doc_id: 'c', path: file });
      await ok('close_document', { doc_id: 'c' });
      await ok('open_document', { doc_id: 'r', path: file });
      assert.equal(await ok('list_comment_threads', { doc_id: 'r' }), threads);
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('reply keys under the definition\'s spelling and the handler\'s', async () => {
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'c' });
      await ok('insert_paragraph', { doc_id: 'c', text: 'Alpha' });
      await ok('insert_comment', { doc_id: 'c', text: 'root', author: 'Ann', paragraph_index: 0 });
      assert.equal(await ok('reply_to_comment', { doc_id: 'c', parent_comment_id: 1, text: 'a', author: 'Bo' }),
        'Added reply to comment 1 by Bo (reply ID: 2)');
      assert.equal(await ok('reply_to_comment', { doc_id: 'c', comment_id: 2, reply_text: 'b' }),
        'Added reply to comment 2 by User (reply ID: 3)');
      assert.equal(await err('reply_to_comment', { doc_id: 'c', parent_comment_id: 9, text: 'c' }),
        "Error: Invalid parameter 'comment_id': Comment with ID 9 not found");
      assert.equal(await err('get_comment_thread', { doc_id: 'c', root_comment_id: 9 }),
        'Error: root_comment_id not found: 9');
    });
  });
});

describe('tracked changes', () => {
  test('listing, accepting, the retired full_text and switching tracking off', { skip: !haveCorpus }, async () => {
    const dir = tempDir();
    const file = path.join(dir, INSERTION);
    fs.copyFileSync(path.join(corpus, INSERTION), file);
    await withServer(async ({ ok, err }) => {
      await ok('open_document', { doc_id: 't', path: file, track_changes: true });
      const listing = await ok('get_revisions', { doc_id: 't' });
      assert.ok(listing.startsWith('Revisions in document (1):\n[1] INS by eng-dept at paragraph 0\n'), listing);
      assert.equal(await err('accept_revision', { doc_id: 't', revision_id: 7 }), 'Error: Revision with id 7 not found');
      assert.equal(await ok('accept_revision', { doc_id: 't', revision_id: 1 }), 'Accepted revision 1');
      assert.equal(await ok('get_revisions', { doc_id: 't' }), 'No revisions in document');
      assert.equal(await err('get_revisions', { doc_id: 'nope', full_text: false }), FULL_TEXT_REFUSAL);

      assert.equal(await ok('disable_track_changes', { doc_id: 't' }), 'Track changes disabled');
      await ok('insert_paragraph', { doc_id: 't', text: 'later' });
      const state = await ok('get_document_session_state', { doc_id: 't' });
      assert.match(state, /- Track changes enabled: false\n/);
      assert.match(state, /- Track changes enforced by server: false\n/);
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a tracked insertion into "Hello world"', async (t) => {
    await withServer(async ({ call, ok }) => {
      await ok('create_document', { doc_id: 'h' });
      await ok('insert_paragraph', { doc_id: 'h', text: 'Hello world' });
      await ok('enable_track_changes', { doc_id: 'h', author: 'Bob' });
      const inserted = await call('insert_text_as_revision',
        { doc_id: 'h', paragraph_index: 0, position: 5, text: ',', author: 'Bob' });
      if (inserted.text.includes('Not implemented yet')) return t.skip('insert_text_as_revision is not built yet');
      assert.equal(inserted.isError, false, inserted.text);
      const listing = await ok('get_revisions', { doc_id: 'h' });
      assert.ok(listing.startsWith('Revisions in document (1):\n[1] INS by Bob at paragraph 0\n'), listing);
      assert.equal(await ok('accept_revision', { doc_id: 'h', revision_id: 1 }), 'Accepted revision 1');
      assert.equal(await ok('get_revisions', { doc_id: 'h' }), 'No revisions in document');
    });
  });
});
