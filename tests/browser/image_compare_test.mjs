// The picture comparison on small hand-made pictures: what it lets through and what it catches.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { cellMeans, compareImages, comparePixels, litGroups, missingDots } from './image_compare.mjs';

function blank(width, height) {
  return { width, height, data: new Uint8Array(width * height * 4) };
}

// A copy of image with the listed [x, y] pixels set to the colour [r, g, b].
function paint(image, pixels, colour = [255, 255, 255]) {
  const data = Uint8Array.from(image.data);
  for (const [x, y] of pixels) data.set([...colour, 255], (y * image.width + x) * 4);
  return { ...image, data };
}

// The pixels of the w × h rectangle whose top-left corner is (left, top).
function square(left, top, w, h = w) {
  const pixels = [];
  for (let y = top; y < top + h; y++) for (let x = left; x < left + w; x++) pixels.push([x, y]);
  return pixels;
}

describe('cell means', () => {
  test('average each channel over the cell, edge cells over what they hold', () => {
    // 10 × 10 in cells of 4: 3 × 3 cells, the last row and column 2 pixels wide.
    const image = paint(paint(blank(10, 10), [[0, 0]], [255, 0, 0]), [[9, 9]], [0, 0, 255]);
    const { columns, rows, means } = cellMeans(image, 4);
    assert.equal(columns, 3);
    assert.equal(rows, 3);
    assert.deepEqual(Array.from(means.slice(0, 3)), [1 / 16, 0, 0]);
    assert.deepEqual(Array.from(means.slice(8 * 3, 9 * 3)), [0, 0, 1 / 4]);
  });
});

describe('comparing pictures', () => {
  const options = { cell: 4, threshold: 0.3, lit: 0.02 };
  const reference = paint(blank(12, 12), square(0, 0, 4));

  test('the same picture has no differing cell', () => {
    assert.deepEqual(compareImages(reference, reference, options), { litCells: 1, differing: 0, share: 0 });
  });

  test('a black picture differs in every cell the reference lights', () => {
    assert.deepEqual(compareImages(reference, blank(12, 12), options), { litCells: 1, differing: 1, share: 1 });
  });

  test('a shape one pixel off moves a quarter of a cell: within 0.3, not within 0.2', () => {
    const shifted = paint(blank(12, 12), square(1, 0, 4));
    assert.deepEqual(compareImages(reference, shifted, options), { litCells: 2, differing: 0, share: 0 });
    assert.deepEqual(compareImages(reference, shifted, { ...options, threshold: 0.2 }), { litCells: 2, differing: 2, share: 1 });
  });

  test('a change of colour counts channel by channel', () => {
    const green = paint(blank(12, 12), square(0, 0, 4), [0, 255, 0]);
    assert.equal(compareImages(reference, green, options).differing, 1);
  });

  test('cells dark in both pictures do not count', () => {
    const faint = paint(blank(12, 12), square(8, 8, 1), [4, 4, 4]);  // 4/255/16 of a cell
    assert.deepEqual(compareImages(faint, blank(12, 12), options), { litCells: 0, differing: 0, share: 0 });
  });

  test('pictures of different sizes are refused', () => {
    assert.throws(() => compareImages(reference, blank(12, 11), options), /sizes differ/);
  });
});

describe('dots', () => {
  // Three dots: a 2 × 2 one, a single pixel, and two pixels touching at a corner (one dot).
  const dots = paint(blank(20, 20), [...square(2, 2, 2), [10, 3], [15, 15], [16, 16]]);

  test('pixels touching at a side or a corner make one dot', () => {
    const sizes = litGroups(dots, 0.1).map((group) => group.length).sort();
    assert.deepEqual(sizes, [1, 2, 4]);
  });

  test('a dot one pixel off is there within reach 1; a dot gone is missing', () => {
    const candidate = paint(blank(20, 20), [...square(2, 2, 2), [11, 4]]);  // the corner pair gone
    assert.deepEqual(missingDots(dots, candidate, { lit: 0.1, reach: 1 }).map((group) => group.length), [2]);
    assert.deepEqual(missingDots(dots, candidate, { lit: 0.1, reach: 0 }).map((group) => group.length), [1, 2]);
  });

  test('a dot too dim to count is missing', () => {
    const dim = paint(blank(20, 20), [...square(2, 2, 2), [10, 3], [15, 15]], [20, 20, 20]);
    assert.equal(missingDots(dots, dim, { lit: 0.1, reach: 1 }).length, 3);
  });
});

describe('comparing pixel by pixel, a pixel of displacement allowed', () => {
  const options = { threshold: 0.1, lit: 0.02, reach: 1 };
  const reference = paint(blank(12, 12), square(2, 2, 4));

  test('the same picture: every lit pixel the same', () => {
    assert.deepEqual(comparePixels(reference, reference, options),
      { litPixels: 16, same: 16, displaced: 0, differ: 0, share: 0 });
  });

  test('a square one pixel to the right is displaced, not drawn wrong; two pixels off, the edges differ', () => {
    // Lit in either: columns 2-6 of rows 2-5, 20 pixels; the same: columns 3-5, 12 pixels.
    assert.deepEqual(comparePixels(reference, paint(blank(12, 12), square(3, 2, 4)), options),
      { litPixels: 20, same: 12, displaced: 8, differ: 0, share: 0 });
    // Columns 2-7 of rows 2-5 lit in either (24); the same: columns 4-5 (8). Columns 2 and 7 have
    // no match within a pixel (8 differ). In columns 3 and 6 one picture is black, and a black
    // pixel of the other lies within a pixel only on the top and bottom rows, next to the squares'
    // edges: 4 displaced, 4 differ.
    assert.deepEqual(comparePixels(reference, paint(blank(12, 12), square(4, 2, 4)), options),
      { litPixels: 24, same: 8, displaced: 4, differ: 12, share: 12 / 24 });
  });

  test('a square of another colour in the same place differs everywhere: another one is in front', () => {
    const red = paint(blank(12, 12), square(2, 2, 4), [255, 0, 0]);
    assert.deepEqual(comparePixels(reference, red, options), { litPixels: 16, same: 0, displaced: 0, differ: 16, share: 1 });
  });

  test('a colour off by less than the threshold is the same; by more, it differs', () => {
    const near = paint(blank(12, 12), square(2, 2, 4), [255 - 25, 255, 255]);
    const far = paint(blank(12, 12), square(2, 2, 4), [255 - 26, 255, 255]);
    assert.equal(comparePixels(reference, near, options).same, 16);
    assert.equal(comparePixels(reference, far, options).differ, 16);
  });

  test('a pixel lit in only one picture, with no match near it, differs', () => {
    const extra = paint(reference, [[10, 10]]);
    assert.deepEqual(comparePixels(reference, extra, options), { litPixels: 17, same: 16, displaced: 0, differ: 1, share: 1 / 17 });
  });
});
