// Expected contents of the panel shared by several test files.

// Button groups: [id, panel, [[button text, data-value], ...], data-value lit in the markup].
export const GROUPS = [
  ['voiceMode', '.module-voice', [['POLY', 'poly'], ['UNISON', 'unison'], ['MONO', 'mono']], 'mono'],
  ['arpMode', '.module-arp', [['UP', 'up'], ['DOWN', 'down'], ['U-D', 'updown'], ['RND', 'random']], 'up'],
  ['arpOctaves', '.module-arp', [['1', '1'], ['2', '2'], ['3', '3']], '1'],
  ['osc1Wave', '#osc1Module', [['', 'sawtooth'], ['', 'square'], ['', 'triangle']], 'sawtooth'],
  ['osc1Octave', '#osc1Module', [['-2', '-2'], ['-1', '-1'], ['0', '0'], ['+1', '1'], ['+2', '2']], '0'],
  ['osc2Wave', '#osc2Module', [['', 'sawtooth'], ['', 'square'], ['', 'triangle']], 'sawtooth'],
  ['osc2Octave', '#osc2Module', [['-2', '-2'], ['-1', '-1'], ['0', '0'], ['+1', '1'], ['+2', '2']], '0'],
  ['subWave', '.module-subnoise', [['', 'square'], ['', 'sine'], ['', 'triangle']], 'square'],
  ['subOctave', '.module-subnoise', [['-1', '-1'], ['-2', '-2']], '-1'],
  ['noiseColor', '.module-subnoise', [['', 'white'], ['', 'pink'], ['', 'red'], ['', 'blue']], 'pink'],
  ['filterMode', '.module-filter', [['LP', 'lowpass'], ['BP', 'bandpass'], ['HP', 'highpass']], 'lowpass'],
  ['lfo1Shape', '.module-modulation', [['', 'sine'], ['', 'square'], ['', 'triangle'], ['', 'random']], 'sine'],
  ['lfo2Shape', '.module-modulation', [['', 'sine'], ['', 'square'], ['', 'triangle'], ['', 'random']], 'sine'],
  ['distFilterType', '.module-distortion', [['LP', 'lowpass'], ['BP', 'bandpass'], ['HP', 'highpass']], 'lowpass'],
  ['distType', '.module-distortion', [['SOFT', 'soft'], ['HARD', 'hard'], ['OD', 'overdrive'], ['FOLD', 'fold'], ['TUBE', 'tube'], ['CRUSH', 'bitcrush']], 'soft'],
  ['eqLowType', '.module-eq', [['SHELF', 'shelf'], ['HP', 'highpass']], 'shelf'],
  ['eqLowSlope', '.module-eq', [['12', '12'], ['24', '24'], ['36', '36'], ['48', '48']], '24'],
  ['eqHighType', '.module-eq', [['SHELF', 'shelf'], ['LP', 'lowpass']], 'shelf'],
  ['eqHighSlope', '.module-eq', [['12', '12'], ['24', '24'], ['36', '36'], ['48', '48']], '24'],
];
