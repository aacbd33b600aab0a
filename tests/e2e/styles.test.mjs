// Style and list tools end to end through the official client: listings,
// inheritance chains, links, numbering definitions and their refusals, and
// what a save writes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const withServer = (fn) => withClient('velnor-e2e-styles', fn);

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-styles-'));
}

const entry = (file, name) => unzipEntries(fs.readFileSync(file)).get(name)?.toString('utf8');

test('styles: listing, default refusal, inheritance chain and links', async () => {
  const dir = tempDir();
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 's' });
    const listing = await ok('list_styles', { doc_id: 's' });
    assert.ok(listing.startsWith(
      'Available Styles:\n- Normal (Normal) - paragraph (default)\n    Text: font: Calibri, size: 11pt\n'), listing);
    assert.equal(await err('delete_style', { doc_id: 's', style_id: 'Normal' }),
      "Error: Invalid format: Cannot delete default style 'Normal'");

    assert.equal(await ok('get_style_inheritance_chain', { doc_id: 's', style_id: 'Heading1' }),
      '{ "chain": [{ "style_id": "Heading1", "style_name": "heading 1", "style_type": "paragraph", "based_on": "Normal" }, ' +
      '{ "style_id": "Normal", "style_name": "Normal", "style_type": "paragraph", "based_on": null }], "cycle_detected": false }');
    assert.equal(await err('get_style_inheritance_chain', { doc_id: 's', style_id: 'a"b' }),
      '{ "error": "not_found", "style_id": "a\\"b" }');

    // A loop of basedOn links ends, and says so.
    await ok('create_style', { doc_id: 's', style_id: 'A', name: 'A', based_on: 'B' });
    await ok('create_style', { doc_id: 's', style_id: 'B', name: 'B', based_on: 'A' });
    assert.match(await ok('get_style_inheritance_chain', { doc_id: 's', style_id: 'A' }), /"cycle_detected": true \}$/);

    assert.equal(await ok('create_style', { doc_id: 's', style_id: 'Strong1', name: 'Strong', type: 'character' }),
      "Created style 'Strong1' (Strong)");
    assert.equal(await err('link_styles', { doc_id: 's', paragraph_style_id: 'Strong1', character_style_id: 'Heading1' }),
      '{ "error": "type_mismatch", "expected": "paragraph", "actual": "character" }');
    assert.equal(await ok('link_styles', { doc_id: 's', paragraph_style_id: 'Heading1', character_style_id: 'Strong1' }),
      'Linked styles Heading1 \u2194 Strong1');

    const file = path.join(dir, 'styles.docx');
    await ok('save_document', { doc_id: 's', path: file });
    const styles = entry(file, 'word/styles.xml');
    const styleElement = (id) => {
      const start = styles.indexOf(`w:styleId="${id}"`);
      return start < 0 ? '' : styles.slice(start, styles.indexOf('</w:style>', start));
    };
    assert.match(styleElement('Heading1'), /<w:link w:val="Strong1"\/>/);
    assert.match(styleElement('Strong1'), /<w:link w:val="Heading1"\/>/);

    // Direct Mode reads the saved file without a session.
    assert.match(await ok('list_styles', { source_path: file }), /\n- Strong1 \(Strong\) - character\n/);
    assert.match(await ok('get_style_inheritance_chain', { source_path: file, style_id: 'Strong1' }), /"based_on": null/);
  });
  fs.rmSync(dir, { recursive: true, force: true });
});

test('lists: numbered list, override, definitions, cleanup and the saved numbering part', async () => {
  const dir = tempDir();
  await withServer(async ({ ok, err }) => {
    await ok('create_document', { doc_id: 'l' });
    assert.equal(await ok('insert_numbered_list', { doc_id: 'l', items: ['one', 7, 'two'] }),
      'Inserted numbered list with 2 items (numId: 1)');
    assert.equal(await ok('override_numbering_level', { doc_id: 'l', num_id: 1, ilvl: 0, start_value: 5 }),
      'Override numId=1 ilvl=0 start=5');
    const definition = await ok('get_numbering_definition', { doc_id: 'l', num_id: 1 });
    assert.ok(definition.startsWith('[{ "num_id": 1, "abstract_num_id": 0, "levels": [{ "ilvl": 0, "num_format": "decimal", ' +
      '"lvl_text": "%1.", "start": 1 }, '), definition);
    assert.ok(definition.endsWith('"lvl_overrides": [{ "ilvl": 0, "start_override": 5 }] }]'), definition);
    assert.equal(await ok('create_numbering_definition', {
      doc_id: 'l', levels: [{ ilvl: 0, num_format: 'decimal', lvl_text: '%1)' }],
    }), '{ "num_id": 2 }');
    assert.equal(await err('create_numbering_definition', { doc_id: 'l', levels: [] }),
      '{ "error": "invalid_levels", "count": 0 }');
    assert.equal(await err('assign_numbering_to_paragraph', { doc_id: 'l', paragraph_index: 99, num_id: 2, level: 0 }),
      '{ "error": "out_of_bounds", "paragraph_index": 99 }');
    assert.equal(await ok('gc_orphan_numbering', { doc_id: 'l' }), '[2]');
    assert.equal(await err('set_list_level', { doc_id: 'l', paragraph_index: 0, level: '1' }),
      'Error: Missing required parameter: level');

    const file = path.join(dir, 'lists.docx');
    await ok('save_document', { doc_id: 'l', path: file });
    const numbering = entry(file, 'word/numbering.xml');
    assert.match(numbering, /<w:num w:numId="1"><w:abstractNumId w:val="0"\/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="5"\/><\/w:lvlOverride><\/w:num>/);
    assert.doesNotMatch(numbering, /w:numId="2"/);
    // Direct Mode reads the saved instance back.
    assert.ok((await ok('get_numbering_definition', { source_path: file, num_id: 1 })).endsWith(
      '"lvl_overrides": [{ "ilvl": 0, "start_override": 5 }] }]'));

    // Opened again, edited and saved, the part keeps what it read.
    await ok('open_document', { doc_id: 'r', path: file });
    await ok('insert_bullet_list', { doc_id: 'r', items: ['b'] });
    const again = path.join(dir, 'again.docx');
    await ok('save_document', { doc_id: 'r', path: again });
    const rewritten = entry(again, 'word/numbering.xml');
    for (const element of numbering.match(/<w:abstractNum [\s\S]*?<\/w:abstractNum>|<w:num [\s\S]*?<\/w:num>/g)) {
      assert.ok(rewritten.includes(element), element.slice(0, 120));
    }
    // The removed instance left no reference behind, so its number is free again.
    assert.match(rewritten, /<w:num w:numId="2"><w:abstractNumId w:val="2"\/><\/w:num>/);
  });
  fs.rmSync(dir, { recursive: true, force: true });
});
