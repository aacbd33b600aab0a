// Content controls, repeating sections and equations end to end through the
// official client: insertion, listing, reading, editing and deletion, the
// JSON and text refusals, and the saved document opened again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { messages, runRaw, withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const withServer = (fn) => withClient('velnor-e2e-controls', fn);

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-controls-'));

// A component tree nested `depth` levels deep through fraction numerators.
function nestedTree(depth) {
  let tree = { type: 'run', text: 'x' };
  for (let i = 1; i < depth; i++) tree = { type: 'fraction', numerator: [tree], denominator: [] };
  return tree;
}

test('content controls: insert, list, update, read, refuse', async () => {
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 'cc' });
    await ok('insert_paragraph', { doc_id: 'cc', text: 'P' });
    assert.equal(
      await ok('insert_content_control', { doc_id: 'cc', paragraph_index: 0, type: 'text', tag: 'name', alias: 'Name', content: 'A&B' }),
      "Inserted text content control 'name' (id=1) at paragraph 0",
    );
    assert.equal(
      await ok('insert_content_control', { doc_id: 'cc', paragraph_index: 2, type: 'checkbox', tag: 'ok' }),
      "Inserted checkbox content control 'ok' (id=2) at paragraph 2",
    );
    assert.equal(
      await ok('list_content_controls', { doc_id: 'cc' }),
      '[{ "id": 1, "tag": "name", "alias": "Name", "type": "text", "lock_type": "", "current_text": "A&B", "paragraph_index": 0, "parent_sdt_id": null }, ' +
        '{ "id": 2, "tag": "ok", "type": "checkbox", "lock_type": "", "current_text": "", "paragraph_index": 2, "parent_sdt_id": null }]',
    );
    assert.equal(
      await err('update_content_control_text', { doc_id: 'cc', id: 2, text: 'x' }),
      '{ "error": "unsupported_type", "type": "checkbox" }',
    );
    assert.equal(await ok('update_content_control_text', { doc_id: 'cc', id: 1, text: 'C&D' }), 'Updated content control id=1 text');
    const got = await ok('get_content_control', { doc_id: 'cc', tag: 'name' });
    assert.ok(
      got.endsWith(
        '"current_text": "C&D", "paragraph_index": 0, "parent_sdt_id": null, "content_xml": "<w:r><w:t xml:space=\\"preserve\\">C&amp;D</w:t></w:r>" }',
      ),
      got,
    );
    assert.equal(
      await err('get_content_control', { doc_id: 'cc', id: 42 }),
      '{ "error": "not_found", "query": { "id": 42, "tag": null, "alias": null } }',
    );
    assert.equal(
      await err('replace_content_control_content', { doc_id: 'cc', id: 1, content_xml: '<w:sdt><w:sdtContent/></w:sdt>' }),
      '{ "error": "disallowed_element", "element": "w:sdt" }',
    );
    assert.match(
      await err('replace_content_control_content', { doc_id: 'cc', id: 1, content_xml: '<!DOCTYPE x><w:r/>' }),
      /^Error: /,
    );
  });
});

test('repeating sections: insert, update items literally, refuse out of bounds, save and reopen', async () => {
  const T = tempDir();
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 'cc' });
    await ok('insert_paragraph', { doc_id: 'cc', text: 'P' });
    await ok('insert_content_control', { doc_id: 'cc', paragraph_index: 0, type: 'text', tag: 'name' });
    await ok('insert_content_control', { doc_id: 'cc', paragraph_index: 2, type: 'checkbox', tag: 'ok' });
    assert.equal(
      await ok('insert_repeating_section', { doc_id: 'cc', tag: 'rs', items: ['a', 'b', 'a'] }),
      "Inserted repeating section 'rs' (id=3) with 3 item(s) at index 0",
    );
    assert.equal(
      await ok('update_repeating_section_item', { doc_id: 'cc', parent_id: 3, item_index: 2, text: 'c$1' }),
      'Updated repeating section parent_id=3 item_index=2',
    );
    assert.equal(
      await ok('list_repeating_section_items', { doc_id: 'cc', id: 3 }),
      '[{ "index": 0, "text": "a" }, { "index": 1, "text": "b" }, { "index": 2, "text": "c$1" }]',
    );
    assert.equal(
      await err('update_repeating_section_item', { doc_id: 'cc', parent_id: 3, item_index: 3, text: 'x' }),
      '{ "error": "out_of_bounds", "index": 3, "count": 3 }',
    );
    const saved = path.join(T, 'controls.docx');
    await ok('save_document', { doc_id: 'cc', path: saved });
    const xml = unzipEntries(fs.readFileSync(saved)).get('word/document.xml').toString('utf8');
    assert.match(xml, /<w15:repeatingSection[ />]/);
    assert.ok(xml.includes('<w:t xml:space="preserve">c$1</w:t>'), xml);
    await ok('open_document', { doc_id: 'again', path: saved });
    const listed = await ok('list_content_controls', { doc_id: 'again' });
    assert.ok(listed.includes('"tag": "rs"') && listed.includes('"tag": "name"'), listed);
  });
  fs.rmSync(T, { recursive: true, force: true });
});

const corpus = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../../shared/corpus/public');
const haveCorpus = fs.existsSync(corpus);

// Controls around whole cells and the custom XML parts of real files, read
// from the file and from a session, edited and read again after a save.
test('cell controls and custom XML parts of real files', { skip: haveCorpus ? false : 'no corpus' }, async () => {
  const T = tempDir();
  const cells = path.join(T, 'cells.docx');
  const parts = path.join(T, 'parts.docx');
  fs.copyFileSync(path.join(corpus, 'openxmlsdk__sdtCell.docx'), cells);
  fs.copyFileSync(path.join(corpus, 'docx-rs__textbox.docx'), parts);
  await withServer(async ({ ok, err }) => {
    const listed =
      '[{ "id": 18957835, "type": "text", "lock_type": "", "current_text": "This is an sdtCell.", "paragraph_index": 0, "parent_sdt_id": null }, ' +
      '{ "id": 19365403, "type": "text", "lock_type": "", "current_text": "This is another sdtCell.", "paragraph_index": 1, "parent_sdt_id": null }]';
    assert.equal(await ok('list_content_controls', { source_path: cells }), listed);
    await ok('open_document', { doc_id: 'c', path: cells });
    assert.equal(await ok('list_content_controls', { doc_id: 'c' }), listed);
    assert.equal(await ok('update_content_control_text', { doc_id: 'c', id: 19365403, text: 'Filled' }), 'Updated content control id=19365403 text');
    assert.match(
      await err('delete_content_control', { doc_id: 'c', id: 18957835, keep_content: false }),
      /^Error: Invalid parameter 'keep_content': content control 18957835 wraps whole table cells/,
    );
    const saved = path.join(T, 'cells-saved.docx');
    await ok('save_document', { doc_id: 'c', path: saved });
    const detail = await ok('get_content_control', { source_path: saved, id: 19365403 });
    assert.ok(detail.includes('"current_text": "Filled"') && detail.includes('"content_xml": "<w:tc>'), detail);

    const expected =
      '[{ "part_name": "customXml/item1.xml", "store_item_id": "{23C17B10-04F7-1D46-8A16-EDAB4DA8626B}", ' +
      '"target_namespaces": ["http://schemas.openxmlformats.org/officeDocument/2006/bibliography"], "root_element": "b:Sources" }]';
    assert.equal(await ok('list_custom_xml_parts', { source_path: parts }), expected);
    await ok('open_document', { doc_id: 'p', path: parts });
    assert.equal(await ok('list_custom_xml_parts', { doc_id: 'p' }), expected);
    assert.ok((await ok('list_custom_xml_parts', { doc_id: 'c' })).includes('"store_item_id": "{2E28A014-DE67-4148-B7D6-813F2A1E89F3}"'));
    assert.equal(await ok('list_custom_xml_parts', { source_path: path.join(T, 'missing.docx') }), '[]');
  });
  fs.rmSync(T, { recursive: true, force: true });
});

test('equations: insert, list, describe, refuse, update, delete', async () => {
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 'e' });
    await ok('insert_paragraph', { doc_id: 'e', text: 'Before' });
    assert.equal(await ok('insert_equation', { doc_id: 'e', latex: '\\frac{a}{b}' }), 'Inserted equation (display mode: true, at index 1)');
    assert.equal(
      await ok('insert_equation', { doc_id: 'e', components: { type: 'run', text: 'x<y' }, display_mode: false, paragraph_index: 0 }),
      'Inserted equation (display mode: false, at index 0)',
    );
    assert.equal(
      await ok('list_equations', { doc_id: 'e' }),
      "Equations in 'e' (2 total):\n  [0] inline at paragraph 0, run 1\n  [1] display at paragraph 1, run 0\n",
    );
    assert.equal(
      await ok('get_equation', { doc_id: 'e', index: 0 }),
      'Equation [0]:\n  paragraph_index: 0\n  display_mode: false\n  components: [MathRun]\n  raw_xml_length: 116',
    );
    assert.equal(
      await err('insert_equation', { doc_id: 'e', latex: '\\foo' }),
      "Error: insert_equation: unrecognized LaTeX token '\\foo'. Use `components:` argument for full MathComponent control.",
    );
    assert.equal(
      await err('insert_equation', { doc_id: 'e', components: { type: 'Run', text: 'x' } }),
      "Error: insert_equation: unknown math component type 'Run'. Supported: run, fraction, radical, subSuperScript, nary.",
    );
    // Each component level is two levels of JSON (object and array).
    assert.equal(await ok('insert_equation', { doc_id: 'e', components: nestedTree(120) }), 'Inserted equation (display mode: true, at index 2)');
    assert.equal(
      await err('insert_equation', { doc_id: 'e', components: nestedTree(300) }),
      'Error: insert_equation: invalid components structure: components nest deeper than 256 levels',
    );
    assert.equal(await ok('delete_equation', { doc_id: 'e', index: 2 }), 'Deleted equation [2].');
    assert.equal(
      await err('update_equation', { doc_id: 'e', index: 1, components: { type: 'Run' } }),
      "Error: update_equation: unknown math component type 'Run'. Supported: run, fraction, radical, subSuperScript, nary.",
    );
    assert.equal(await ok('delete_equation', { doc_id: 'e', index: 1 }), 'Deleted equation [1].');
    assert.equal(await ok('list_equations', { doc_id: 'e' }), "Equations in 'e' (1 total):\n  [0] inline at paragraph 0, run 1\n");
    // The emptied paragraph went: the body holds "Before" alone.
    assert.equal(await ok('insert_equation', { doc_id: 'e', latex: 'z' }), 'Inserted equation (display mode: true, at index 1)');
  });
});

test('a message nested past what the protocol reader takes is refused, and the server goes on', async () => {
  const init = JSON.stringify({ jsonrpc: '2.0', id: 0, method: 'initialize',
    params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'raw', version: '1' } } });
  const request = (id, name, args) => JSON.stringify({ jsonrpc: '2.0', id, method: 'tools/call', params: { name, arguments: args } });
  const run = await runRaw([
    init,
    request(1, 'create_document', { doc_id: 'e' }),
    request(2, 'insert_equation', { doc_id: 'e', components: nestedTree(600) }),
    request(3, 'list_equations', { doc_id: 'e' }),
  ]);
  const msgs = messages(run.stdout);
  assert.deepEqual(msgs[2], { jsonrpc: '2.0', id: null, error: { code: -32700, message: 'Parse error: nesting too deep' } });
  assert.equal(msgs[3].id, 3);
  assert.equal(msgs[3].result.content[0].text, "No equations found in document 'e'.");
});
