// Markdown and text export end to end through the official client.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { withClient } from './server.mjs';

// fixtures/export holds packages the library wrote from the documents of
// tests/mardale/ReportFixture.h: report.docx (picture dot.png), bitmap.docx (a
// 2x2 BMP pic.bmp without a description), metafile.docx (chart.emf) and
// plain.docx (title "Plain", one paragraph "Just text").
const fixtures = path.resolve(path.dirname(new URL(import.meta.url).pathname), 'fixtures/export');

const withServer = (fn) => withClient('velnor-e2e-export', fn);

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'velnor-e2e-export-'));
}

function copyFixture(name, dir, as = name) {
  const target = path.join(dir, as);
  fs.copyFileSync(path.join(fixtures, name), target);
  return target;
}

// The pixels of a non-interlaced 8-bit-or-less PNG as [r, g, b] rows.
function pngPixels(buf) {
  assert.equal(buf.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n');
  let p = 8;
  let width, height, depth, type, palette;
  const idat = [];
  while (p < buf.length) {
    const length = buf.readUInt32BE(p);
    const kind = buf.toString('latin1', p + 4, p + 8);
    const data = buf.subarray(p + 8, p + 8 + length);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      assert.equal(data[12], 0, 'interlaced');
    } else if (kind === 'PLTE') {
      palette = data;
    } else if (kind === 'IDAT') {
      idat.push(data);
    }
    p += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil((width * bitsPerPixel) / 8);
  const bpp = Math.max(1, bitsPerPixel / 8);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? line[i - bpp] : 0;
      const b = previous[i];
      const c = i >= bpp ? previous[i - bpp] : 0;
      const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 0xff;
    }
    previous = line;
    const sample = (x, channel) => {
      const bit = (x * channels + channel) * depth;
      if (depth === 8) return line[bit / 8];
      if (depth === 16) return line[bit / 8];
      return (line[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
    };
    const row = [];
    for (let x = 0; x < width; x++) {
      if (type === 3) {
        const index = sample(x, 0);
        row.push([palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]]);
      } else if (type === 0 || type === 4) {
        const v = Math.round((sample(x, 0) * 255) / ((1 << Math.min(depth, 8)) - 1));
        row.push([v, v, v]);
      } else {
        row.push([sample(x, 0), sample(x, 1), sample(x, 2)]);
      }
    }
    rows.push(row);
  }
  return rows;
}

test('export_markdown writes the report and its figure', async () => {
  const t = tempDir();
  const source = copyFixture('report.docx', t);
  const out = path.join(t, 'out', 'report.md');
  fs.mkdirSync(path.join(t, 'out'));
  await withServer(async ({ ok }) => {
    assert.equal(await ok('export_markdown', { source_path: source, path: out }),
      `Exported Markdown to: ${out} (1 figures in ${path.join(t, 'out', 'figures')})`);
  });
  assert.equal(fs.readFileSync(out, 'utf8'),
    '# Annual Report\n\nIntro text with a*b[^1]\n\n- alpha\n- beta\n1. one\n1. two\n\n' +
    '| H1 | H2 |\n|---|---|\n| a\\|b | c |\n\n![Dot chart](figures/dot.png)\n\n[^1]: A note\n');
  const expected = Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), Buffer.from('dot picture bytes')]);
  assert.deepEqual(fs.readFileSync(path.join(t, 'out', 'figures', 'dot.png')), expected);
  fs.rmSync(t, { recursive: true, force: true });
});

test('a bitmap is re-encoded into another figures directory; a metafile is written there as it is', async () => {
  const t = tempDir();
  const source = copyFixture('bitmap.docx', t);
  const metafile = copyFixture('metafile.docx', t);
  await withServer(async ({ ok }) => {
    assert.equal(await ok('export_markdown', { source_path: source, path: path.join(t, 'b.md'), figures_directory: `${t}/figs/` }),
      `Exported Markdown to: ${path.join(t, 'b.md')} (1 figures in ${t}/figs)`);
    assert.equal(await ok('export_markdown', { source_path: metafile, path: path.join(t, 'm.md'), figures_directory: `${t}/mfigs` }),
      `Exported Markdown to: ${path.join(t, 'm.md')} (1 figures in ${t}/mfigs)`);
  });
  assert.match(fs.readFileSync(path.join(t, 'b.md'), 'utf8'), /!\[Picture 1\]\(figs\/pic\.png\)/);
  // Bottom row blue, green; top row red, white, as the bitmap holds them.
  assert.deepEqual(pngPixels(fs.readFileSync(path.join(t, 'figs', 'pic.png'))),
    [[[255, 0, 0], [255, 255, 255]], [[0, 0, 255], [0, 255, 0]]]);
  // A metafile cannot be re-encoded: its own bytes are written and linked.
  assert.match(fs.readFileSync(path.join(t, 'm.md'), 'utf8'), /!\[Dot chart\]\(mfigs\/chart\.emf\)\n\n\[\^1\]: A note\n$/);
  assert.ok(fs.statSync(path.join(t, 'mfigs', 'chart.emf')).size > 0);
  fs.rmSync(t, { recursive: true, force: true });
});

test('export_text, options and refusals', async () => {
  const t = tempDir();
  const plain = copyFixture('plain.docx', t);
  const report = copyFixture('report.docx', t);
  await withServer(async ({ ok, err }) => {
    await ok('open_document', { path: plain, doc_id: 'p' });
    assert.equal(await ok('export_text', { doc_id: 'p', path: path.join(t, 'a.txt') }), `Exported text to: ${path.join(t, 'a.txt')}`);
    assert.equal(fs.readFileSync(path.join(t, 'a.txt'), 'utf8'), 'Just text');
    assert.match(await err('export_text', { doc_id: 'p', path: path.join(t, 'missing', 'a.txt') }), /^Error: /);
    assert.equal(fs.existsSync(path.join(t, 'missing')), false);

    const md = path.join(t, 'plain.md');
    assert.equal(await ok('export_markdown', { source_path: plain, path: md, include_frontmatter: 'true' }),
      `Exported Markdown to: ${md}`);
    assert.equal(fs.readFileSync(md, 'utf8'), 'Just text\n\n');
    assert.deepEqual(fs.readdirSync(path.join(t, 'figures')), []);

    fs.writeFileSync(path.join(t, '~$report.docx'), '');
    assert.equal(await err('export_markdown', { source_path: report, path: path.join(t, 'r.md') }),
      'Error: Invalid format: File is open in Microsoft Word. Please save and close it first: report.docx');
    assert.equal(fs.existsSync(path.join(t, 'r.md')), false);
  });
  fs.rmSync(t, { recursive: true, force: true });
});
