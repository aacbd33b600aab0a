// Table tools end to end through the official client: building and listing a
// table, merging cells, styles, rows and columns, table properties and cell
// sizes, with what a save writes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { withClient } from './server.mjs';
import { unzipEntries } from './zipEntries.mjs';

const withServer = (fn) => withClient('velnor-e2e-tables', fn);

const tempDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-tables-'));

// The main part of a saved package.
function savedBody(file) {
  return unzipEntries(fs.readFileSync(file)).get('word/document.xml').toString('utf8');
}

const dirtyLine = async (ok, id) => /- Dirty: (true|false)\n/.exec(await ok('get_document_session_state', { doc_id: id }))[1];

describe('table tools', () => {
  test('insert, list and refuse a column past the row', async () => {
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'd' });
      assert.equal(await ok('insert_table', {
        doc_id: 'd', rows: 5, cols: 4, data: [['Header one is long text', 'b'], [], ['x', 7, 'y']],
      }), 'Inserted 5x4 table');
      assert.equal(await ok('get_tables', { doc_id: 'd' }),
        'Tables in document:\n[0] 5x4 table\n  Row 0: Header one is l | b | (empty)\n' +
        '  Row 1: (empty) | (empty) | (empty)\n  Row 2: x | (empty) | y\n  ... (2 more rows)\n');
      assert.equal(await err('update_cell', { doc_id: 'd', table_index: 0, row: 0, col: 4, text: 'z' }),
        'Error: Invalid format: Invalid col index 4 for row 0: row has 4 cell(s) (grid columns: 4, spans: [1, 1, 1, 1])');
      assert.equal(await err('insert_table', { doc_id: 'd', rows: 0, cols: 3 }),
        "Error: Invalid parameter 'rows': Must be between 1 and 32767");
      assert.equal(await err('insert_table', { doc_id: 'd', rows: 1e9, cols: 1e9 }),
        "Error: Invalid parameter 'rows': Must be between 1 and 32767");
    });
  });

  test('horizontal merges add up spans and keep the merged text', async () => {
    const dir = tempDir();
    const file = path.join(dir, 'merged.docx');
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 'm' });
      await ok('insert_table', { doc_id: 'm', rows: 1, cols: 5, data: [['a', 'b', 'c', 'd', 'e']] });
      assert.equal(await ok('merge_cells',
        { doc_id: 'm', table_index: 0, direction: 'HORIZONTAL', row: 0, col: 1, end_col: 3 }),
      'Merged cells horizontally: row 0, columns 1 to 3');
      assert.equal(await err('update_cell', { doc_id: 'm', table_index: 0, row: 0, col: 3, text: 'z' }),
        'Error: Invalid format: Invalid col index 3 for row 0: row has 3 cell(s) (grid columns: 5, spans: [1, 3, 1])');
      await ok('save_document', { doc_id: 'm', path: file });
      const xml = savedBody(file);
      const cells = xml.match(/<w:tc>.*?<\/w:tc>/g);
      assert.equal(cells.length, 3);
      assert.match(cells[1], /<w:gridSpan w:val="3"\/>/);
      assert.deepEqual([...cells[1].matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]), ['b', 'c', 'd']);

      await ok('merge_cells', { doc_id: 'm', table_index: 0, direction: 'horizontal', row: 0, col: 0, end_col: 1 });
      assert.equal(await err('update_cell', { doc_id: 'm', table_index: 0, row: 0, col: 2, text: 'z' }),
        'Error: Invalid format: Invalid col index 2 for row 0: row has 2 cell(s) (grid columns: 5, spans: [4, 1])');
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('styles, rows and columns', async () => {
    await withServer(async ({ ok, err }) => {
      await ok('create_document', { doc_id: 's' });
      await ok('insert_table', { doc_id: 's', rows: 2, cols: 3 });
      assert.equal(await ok('set_table_style',
        { doc_id: 's', table_index: 0, border_style: 'double', cell_row: 0, cell_col: 0, shading_color: 'EEEEEE' }),
      'Set border style: double\nSet cell shading at [0][0]: EEEEEE');
      assert.equal(await ok('set_table_style', { doc_id: 's', table_index: 0 }), 'No style changes applied');
      assert.equal(await ok('add_row_to_table', { doc_id: 's', table_index: 0 }), "Row added to table 0 at position 'end'");
      await ok('merge_cells', { doc_id: 's', table_index: 0, direction: 'horizontal', row: 1, col: 1, end_col: 2 });
      assert.equal(await err('delete_column_from_table', { doc_id: 's', table_index: 0, col_index: 2 }),
        'Error: Invalid index: 2');
      assert.equal(await ok('get_tables', { doc_id: 's' }),
        'Tables in document:\n[0] 3x3 table\n  Row 0: (empty) | (empty) | (empty)\n' +
        '  Row 1: (empty) | (empty)\n  Row 2: (empty) | (empty) | (empty)\n');
    });
  });

  test('refusals keep a saved session clean; accepted properties are saved', async () => {
    const dir = tempDir();
    const file = path.join(dir, 'props.docx');
    await withServer(async ({ ok, err, call }) => {
      await ok('create_document', { doc_id: 'p' });
      await ok('insert_table', { doc_id: 'p', rows: 2, cols: 2 });
      await ok('save_document', { doc_id: 'p', path: file });
      assert.equal(await dirtyLine(ok, 'p'), 'false');
      assert.deepEqual(await call('set_table_conditional_style',
        { doc_id: 'p', table_index: 9, type: 'firstRow', properties: {} }),
      { text: '{ "error": "out_of_bounds", "table_index": 9 }', isError: true });
      assert.equal(await err('set_cell_width', { doc_id: 'p', table_index: 0, row: 0, col: 0, width: 10, width_type: 'cm' }),
        'Error: Invalid width type. Valid options: auto, dxa, pct, nil');
      assert.equal(await err('set_row_height', { doc_id: 'p', table_index: 0, row_index: 0, height: 10, height_rule: 'min' }),
        'Error: Invalid height rule. Valid options: auto, exact, atLeast');
      assert.equal(await err('set_table_alignment', { doc_id: 'p', table_index: 0, alignment: 'both' }),
        'Error: Invalid alignment. Valid options: left, center, right');
      assert.equal(await dirtyLine(ok, 'p'), 'false');

      assert.equal(await ok('set_table_conditional_style',
        { doc_id: 'p', table_index: 0, type: 'bandedRows', properties: {} }),
      'Set conditional style band1Horz on table 0');
      assert.equal(await ok('set_table_indent', { doc_id: 'p', table_index: 0, value: 720 }),
        'Set table_indent=720 twips on table 0');
      assert.equal(await ok('set_cell_width', { doc_id: 'p', table_index: 0, row: 0, col: 0, width: 2400 }),
        'Cell width set to 2400 dxa for table 0, row 0, col 0');
      assert.equal(await dirtyLine(ok, 'p'), 'true');
      await ok('save_document', { doc_id: 'p', path: file });
      const xml = savedBody(file);
      assert.match(xml, /<w:tblInd w:w="720" w:type="dxa"\/>/);
      // The region's formatting stands in a table style of the table's own, which the table uses.
      assert.match(xml, /<w:tblPr><w:tblStyle w:val="TableFormatting1"\/>/);
      assert.doesNotMatch(xml, /w:tblStylePr/);
      const styles = unzipEntries(fs.readFileSync(file)).get('word/styles.xml').toString('utf8');
      assert.match(styles, /<w:style w:type="table" w:styleId="TableFormatting1"><w:name w:val="Table Formatting 1"\/><w:tblStylePr w:type="band1Horz"><\/w:tblStylePr><\/w:style>/);
      assert.match(xml, /<w:tcW w:w="2400" w:type="dxa"\/>/);
    });
    fs.rmSync(dir, { recursive: true, force: true });
  });
});
